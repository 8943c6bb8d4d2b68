#pragma once

#include <string_view>

// The menu's texts, in one place. Each is whole, its values named in braces and filled with
// fillIn (see core/Placeholders.h). The names of settings that Settings shows too, and the
// update's texts, are the model's (ModelTexts.h).
namespace menuTexts {

// The header and the footer.
inline constexpr std::string_view appName = "Pendrowel Display";
// The tray icon's name while a session is live.
inline constexpr std::string_view trayNameLive = "Pendrowel Display, live";
inline constexpr std::string_view settingsButton = "Settings";
// {car}: the car's name, or yourCar.
inline constexpr std::string_view liveOn = "Live on {car}";
inline constexpr std::string_view yourCar = "your car";
inline constexpr std::string_view footer = "Linked with iPhone \u00B7 Parked use only";
inline constexpr std::string_view quit = "Quit";

// Linking.
inline constexpr std::string_view linkTitle = "Link this computer with your iPhone";
inline constexpr std::string_view removedTitle = "This computer was removed on your iPhone";
inline constexpr std::string_view linkWhy =
    "Your iPhone knows your cars, so linking once means you never type a code again.";
inline constexpr std::string_view numbersDiffer =
    "If the numbers differ, someone else used this code. Choose Not the same and nothing is kept.";
inline constexpr std::string_view linkStepOpen = "Open Pendrowel on your iPhone.";
inline constexpr std::string_view linkStepChoose = "Under Display, choose Link a computer.";
inline constexpr std::string_view linkStepScan = "Scan this code.";
inline constexpr std::string_view codeToScan = "Code to scan with your iPhone";
inline constexpr std::string_view waitingForPhone = "Waiting for your iPhone";
inline constexpr std::string_view tryAgain = "Try again";
inline constexpr std::string_view orTypeCode = "Or type the code on the car's screen";
inline constexpr std::string_view getApp = "Get Pendrowel for iPhone";

// Comparing a number.
inline constexpr std::string_view match = "They match";
inline constexpr std::string_view differ = "Not the same";
inline constexpr std::string_view carShowsNumber = "The car's screen should show this number";
inline constexpr std::string_view nothingSentUntilConfirmed =
    "Nothing is sent until you confirm. If the car shows a different number, or no number, choose "
    "Not the same.";

// No car waiting.
inline constexpr std::string_view startDisplay = "Start Display";
inline constexpr std::string_view removedFromPhone = "Removed from your iPhone";
inline constexpr std::string_view noCarWaiting = "No car is waiting";
inline constexpr std::string_view lookingForCars = "Looking for your cars";
inline constexpr std::string_view stepPark = "Park, then open the browser on the car's screen.";
// {host}: the service's host name.
inline constexpr std::string_view stepGoTo = "Go to {host}/display.";
inline constexpr std::string_view stepAppears =
    "Your car appears here in a few seconds. No code needed.";
inline constexpr std::string_view stayReadyNote = "On power, start from your iPhone";
inline constexpr std::string_view stayReadyDeafNote = "Link again from your iPhone to use this";

// A code typed on this computer.
inline constexpr std::string_view notYourCar = "A car that isn't yours?";
inline constexpr std::string_view typeCode = "Type the code shown on its screen";
inline constexpr std::string_view enterCode = "Enter code\u2026";
inline constexpr std::string_view cancel = "Cancel";
inline constexpr std::string_view start = "Start";
inline constexpr std::string_view codeExample = "ABC 234";
inline constexpr std::string_view codeField = "Code on the car's screen";

// A car waiting; {device}: the capture device's name.
inline constexpr std::string_view waitingOnCar = "Waiting on the car's screen";
inline constexpr std::string_view sendsDevice =
    "Sends {device} to the car's screen. Your computer's own screen is never shown.";
inline constexpr std::string_view addsDisplay =
    "Adds the car's screen as an extra display. Your computer's own screen is never shown.";

// Starting.
inline constexpr std::string_view starting = "Starting Display";
inline constexpr std::string_view settingUpDevice =
    "Setting up the connection. This takes a few seconds.";
inline constexpr std::string_view settingUpDisplay =
    "Setting up the extra display and the connection. This takes a few seconds.";

// Live.
inline constexpr std::string_view arrange = "Arrange\u2026";
inline constexpr std::string_view endDisplay = "End Display";
inline constexpr std::string_view lidTip =
    "On power, with a keyboard and touchpad connected, you can close the lid and keep working on "
    "the car's screen.";
inline constexpr std::string_view sendingDevice =
    "Sending {device} to the car's screen. Your computer's own screen is not sent.";
inline constexpr std::string_view lidClosed =
    "The lid is closed, so the car's screen is your computer's only display.";
// {side}: the side of the main display the car's screen stands at.
inline constexpr std::string_view dragWindows =
    "Drag windows to the {side} to put them on the car's screen.";
inline constexpr std::string_view details = "Details";
inline constexpr std::string_view hideDetails = "Hide details";
inline constexpr std::string_view picture = "Picture";
inline constexpr std::string_view touchInsideOnly = "Works inside the extra display only";
inline constexpr std::string_view touchRefused =
    "This desktop does not let Pendrowel Display control the pointer";
inline constexpr std::string_view carBox = "Car's screen";
inline constexpr std::string_view computerBox = "This computer";
inline constexpr std::string_view notMeasured = "Connection not measured yet";
// {strength}: 1 to 4.
inline constexpr std::string_view strengthOf = "Connection strength {strength} of 4";
// Written to the log when the Arrange button finds nothing to open.
inline constexpr std::string_view noDisplaySettings = "the desktop has no display settings to open";

// The update on offer; {version}: the release's version.
inline constexpr std::string_view update = "Update";
inline constexpr std::string_view updatingTo = "Updating to version {version}";
inline constexpr std::string_view willReopen = "The app will reopen by itself.";
inline constexpr std::string_view installsSoon = "Installs in a moment and reopens.";

} // namespace menuTexts
