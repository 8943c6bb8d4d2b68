#pragma once

#include <string_view>

// What the extra display and its capture tell the owner when they fail, in one place. Each text
// is whole, its values named in braces and filled with fillIn (see core/Placeholders.h).
namespace displayKitTexts {

inline constexpr std::string_view noVirtualDisplays = "this desktop has no virtual display support";
inline constexpr std::string_view refusedCreate =
    "the desktop refused to create the virtual display";
inline constexpr std::string_view refusedSize = "the desktop refused the display size";
inline constexpr std::string_view notExtended =
    "the virtual display could not be made a separate desktop";

// {reason}: why the window system turned the capture away.
inline constexpr std::string_view captureNotAllowed =
    "screen recording is not allowed for this program ({reason}).";
inline constexpr std::string_view displayNotCapturable =
    "the display to capture is not visible to screen capture";

} // namespace displayKitTexts
