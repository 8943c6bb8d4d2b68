#pragma once

#include <string_view>

// What the streaming session writes for the owner and into its log, in one place.
namespace sessionTexts {

// The reasons of the adaptation ladder, joined with the figures they name.
inline constexpr std::string_view receiverShows = "the receiver shows ";
inline constexpr std::string_view framesOf = " of ";
inline constexpr std::string_view framesASecond = " frames a second";
inline constexpr std::string_view pictureFroze = "the picture froze ";
inline constexpr std::string_view times = " times";
inline constexpr std::string_view receiverDropped = "the receiver dropped ";
inline constexpr std::string_view frames = " frames";
inline constexpr std::string_view bufferGrew = "the receiver's buffer grew to ";
inline constexpr std::string_view milliseconds = " ms";
inline constexpr std::string_view steady = "steady for 30 seconds";

} // namespace sessionTexts
