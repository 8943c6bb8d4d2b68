#pragma once

#include <filesystem>
#include <string_view>

#include "core/Clock.h"

namespace logfile {

// Above this many bytes the file is deleted before the next line, which then starts it again.
inline constexpr std::uintmax_t maxBytes = 1'000'000;

// "$XDG_STATE_HOME/Pendrowel Display/Pendrowel Display.log", ~/.local/state when that is unset.
std::filesystem::path standardPath();
// Makes the standard path's folder (mode 0700) when it is missing; false when it cannot.
bool makeStandardFolder();

// Appends "<UTC time> <message>\n" to `file`, created with mode 0600. Never makes a folder, and
// every failure is silent: a line that cannot be written is lost.
void append(const std::filesystem::path &file, std::string_view message, SystemTime now);

} // namespace logfile
