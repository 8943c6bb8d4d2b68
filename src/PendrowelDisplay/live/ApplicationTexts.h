#pragma once

#include <string_view>

// The application shell's own texts: what a second copy says, the alert shown when no file
// manager can show a file (the log), the log's line of each launch, and why a copy prints no
// desktop entry.
namespace applicationtexts {

inline constexpr std::string_view alreadyRunning =
    "Pendrowel Display is already running: its menu opens there.";
inline constexpr std::string_view alreadyRunningNoBus =
    "Pendrowel Display is already running in this session.";

inline constexpr std::string_view fileNotShown = "No file manager could show the file";
// {file}: the file's path, on a line of its own.
inline constexpr std::string_view fileIsHere = "It is kept here:\n{file}";

inline constexpr std::string_view noEntryOutsideBundle =
    "Only a copy installed as \"Pendrowel Display.app\" has a desktop entry.";

// The first line of each launch, naming the version as its bundle writes it: a log then tells the
// copies before and after an update apart.
inline constexpr std::string_view startedVersion = "Pendrowel Display {version} started";
inline constexpr std::string_view developmentVersion = "in development";

} // namespace applicationtexts
