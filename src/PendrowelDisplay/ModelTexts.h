/*
 * Supplies fixed English wording as compile-time string views, so that including files share one
 * definition and nothing is set up at run time. Callers that need an owned text wrap a view in
 * std::string, as the session code does for its status. The views that end in a space are
 * beginnings, and the rest is appended directly.
 */
#pragma once

#include <array>
#include <string_view>

// The app model's own texts, kept together.
namespace modeltexts {

inline constexpr std::string_view notSending = "Not sending";

// Log lines of the system's events.
inline constexpr std::string_view screenLocked = "the Mac locked its screen";
inline constexpr std::string_view screenUnlocked = "the Mac was unlocked";
inline constexpr std::string_view goingToSleep = "the Mac is going to sleep";
inline constexpr std::string_view woke = "the Mac woke";

inline constexpr std::string_view settingsTitle = "Pendrowel Display Settings";
inline constexpr std::string_view setupTitle = "Set up Pendrowel Display";

inline constexpr std::string_view yourCar = "Your car";
inline constexpr std::string_view oneOfYourCars = "One of your cars";
// Followed by the screen's position, counted from 1.
inline constexpr std::string_view carScreen = "Car screen ";
inline constexpr std::string_view yourCaptureDevice = "your capture device";

// The order runs from no result yet to the best, so a new entry in the middle would shift the
// later positions. The size must grow with it: too many entries do not compile, while too few
// would leave empty texts.
inline constexpr std::array<std::string_view, 5> strengthWords{
    "Measuring the connection",
    "Weak connection",
    "Fair connection",
    "Good connection",
    "Strong connection",
};

inline constexpr std::string_view automatic = "Automatic";
// Followed by the setting's title.
inline constexpr std::string_view automaticChose = "Automatic chose ";

inline constexpr std::string_view sideRight = "right";
inline constexpr std::string_view sideLeft = "left";
inline constexpr std::string_view sideBottom = "bottom";
inline constexpr std::string_view sideTop = "top";

} // namespace modeltexts
