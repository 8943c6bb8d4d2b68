#pragma once

#include <filesystem>
#include <optional>

#include "platform/defaults/DefaultsValue.h"

// Reads the defaults file. A missing file gives no values. A file that cannot be read as ours is
// moved aside to "<name>.corrupt" and gives no values; the result is empty when even that failed,
// so that the caller never writes over it.
std::optional<DefaultsValues> loadDefaultsFile(const std::filesystem::path &file);

// Replaces the file atomically with mode 0600, making a missing folder with mode 0700. On failure
// the previous file stays as it was and the reason is logged.
bool saveDefaultsFile(const std::filesystem::path &file, const DefaultsValues &values);
