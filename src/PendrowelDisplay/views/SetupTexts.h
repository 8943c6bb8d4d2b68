#pragma once

#include <string_view>

// The Set-up window's texts, in one place. Each is whole, its values named in braces and filled
// with fillIn (see core/Placeholders.h).
namespace setupTexts {

// The sidebar.
inline constexpr std::string_view linkStep = "Link with iPhone";
inline constexpr std::string_view allowStep = "Allow access";
inline constexpr std::string_view tryStep = "Try it on your car";
// {step}: the step's title.
inline constexpr std::string_view stepDone = "{step}, done";
// {terms}: termsOfUse, as a link to the terms page.
inline constexpr std::string_view termsLine =
    "For use while parked. Using Pendrowel Display means you accept the {terms}.";
inline constexpr std::string_view termsOfUse = "Terms of Use";

// The two permissions. A program outside a sandbox asks no one for them on GNOME or X11: the
// desktop offers them, or not.
inline constexpr std::string_view heading = "Two things the desktop needs to allow";
inline constexpr std::string_view headingNote =
    "On this desktop neither needs a permission of yours: each shows as allowed once the desktop "
    "offers it.";
inline constexpr std::string_view screenRecording = "Screen recording";
inline constexpr std::string_view screenRecordingNote =
    "Sends the extra display to your car. Your computer's own screen is never captured.";
inline constexpr std::string_view pointerControl = "Pointer control";
inline constexpr std::string_view pointerControlNote =
    "Lets taps on the car's screen click inside the extra display. It cannot type or reach your "
    "computer's own screen.";
inline constexpr std::string_view allowed = "Allowed";
inline constexpr std::string_view openSettings = "Open Settings";
inline constexpr std::string_view encrypted =
    "Encrypted between your computer and the car's screen.";
inline constexpr std::string_view restartNote =
    "The app looks for the desktop's pointer control when it opens. If the desktop offers it but "
    "it still shows here as needed, quit Pendrowel Display and open it again.";
inline constexpr std::string_view skipTouch = "Skip touch for now";
inline constexpr std::string_view continueButton = "Continue";

} // namespace setupTexts
