#pragma once

#include <string_view>

// What the sound path writes into the session's log, in one place.
namespace soundTexts {

// The names under which the tap and its device show in the system.
inline constexpr std::string_view tapName = "Pendrowel Display";
inline constexpr std::string_view deviceName = "Pendrowel Display sound";

// Failures of the tap's start; {status} is the sound server's status.
inline constexpr std::string_view tapNotMade = "the system tap could not be made ({status})";
// {rate}: samples a second, {bits}: bits a sample.
inline constexpr std::string_view unreadableFormat =
    "the system tap has a format this cannot read ({status}, {rate} Hz, {bits} bits)";
inline constexpr std::string_view deviceNotMade =
    "the device for the tap could not be made ({status})";
inline constexpr std::string_view cannotListen = "could not listen to the tap ({status})";
inline constexpr std::string_view wouldNotStart = "the tap would not start ({status})";

// The tap's format.
inline constexpr std::string_view format = "{rate} Hz, {channels} channel(s)";

} // namespace soundTexts
