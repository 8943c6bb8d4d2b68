#pragma once

#include <string_view>

// What the sound path writes into the session's log, in one place.
namespace soundTexts {

// The names under which the tap and its device show in the system.
inline constexpr std::string_view tapName = "Pendrowel Display";
inline constexpr std::string_view deviceName = "Pendrowel Display sound";

// Failures of the tap's start, each followed by the system's status and ")".
inline constexpr std::string_view tapNotMade = "the system tap could not be made (";
inline constexpr std::string_view unreadableFormat =
    "the system tap has a format this cannot read (";
inline constexpr std::string_view deviceNotMade = "the device for the tap could not be made (";
inline constexpr std::string_view cannotListen = "could not listen to the tap (";
inline constexpr std::string_view wouldNotStart = "the tap would not start (";

// The tap's format: "48000 Hz, 2 channel(s)".
inline constexpr std::string_view hertz = " Hz, ";
inline constexpr std::string_view bits = " bits";
inline constexpr std::string_view channels = " channel(s)";

} // namespace soundTexts
