#pragma once

#include <string_view>

// The application shell's own texts: what a second copy says, and the alert shown when no file
// manager can show a file (the log).
namespace applicationtexts {

inline constexpr std::string_view alreadyRunning =
    "Pendrowel Display is already running: its menu opens there.";
inline constexpr std::string_view alreadyRunningNoBus =
    "Pendrowel Display is already running in this session.";

inline constexpr std::string_view fileNotShown = "No file manager could show the file";
// {file}: the file's path, on a line of its own.
inline constexpr std::string_view fileIsHere = "It is kept here:\n{file}";

} // namespace applicationtexts
