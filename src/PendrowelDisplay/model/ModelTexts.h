/*
 * Holds the wording for statuses, log lines, window titles and buttons as compile-time views of
 * string literals. The literals live as long as the program, so a view may be kept, but code that
 * wants a std::string has to build one, as SessionControl does for the status and detail. Texts
 * with a name in braces are templates: they must go through fillIn first, or the braces would be
 * shown. Short tokens such as sendingNote are kinds of message for the phone and not words for the
 * owner.
 */
#pragma once

#include <array>
#include <string_view>

// The app model's own texts, kept together; each is whole, its values named in braces and filled
// with fillIn (see core/Placeholders.h).
namespace modeltexts {

// Both the status before the first session, as the default in PublishedFields, and what a start
// cancelled by the owner returns to.
inline constexpr std::string_view notSending = "Not sending";

// Log lines of the system's events.
inline constexpr std::string_view screenLocked = "the computer locked its screen";
inline constexpr std::string_view screenUnlocked = "the computer was unlocked";
// Logged by SessionControl::willSleep() whether or not a session is there to stop.
inline constexpr std::string_view goingToSleep = "the computer is going to sleep";
inline constexpr std::string_view woke = "the computer woke";

// Session control.
inline constexpr std::string_view couldNotStart = "Could not start";
// The detail that goes with the status couldNotStart. The pieces join into one string, so the
// space closing the first piece is what separates the words.
inline constexpr std::string_view notAllowedToRecord =
    "Pendrowel Display is not allowed to record the screen yet. Allow it in set-up, then start "
    "again.";
// A start that succeeds moves through three statuses: this one when the start is launched,
// waitingForNumbers when the session's start returns, and sendingToCar once the numbers report a
// width of at least 1.
inline constexpr std::string_view connecting = "Connecting";
inline constexpr std::string_view waitingForNumbers = "Waiting for the first numbers";
inline constexpr std::string_view sendingToCar = "Sending to your car";
inline constexpr std::string_view compareNumber = "Compare the number";
// Passed to stop() as its reason, so it becomes the status after the session has stopped.
inline constexpr std::string_view wentToSleep = "Display ended because the computer went to sleep";
// The kind given to Owner::tell, at most once for a start.
inline constexpr std::string_view sendingNote = "sending";
// {host}: the service's host name.
inline constexpr std::string_view couldNotReach =
    "Could not reach {host}. Check the internet connection, then try again.";
inline constexpr std::string_view unknownError = "an unknown error";
// Why the sleep is delayed while a session exists.
inline constexpr std::string_view endingBeforeSleep = "Ending Display before the machine sleeps";

// Upkeep and the standby display.
inline constexpr std::string_view listening = "Listening for the iPhone to start Display";
// This wording addresses the owner; its twin for the log starts in lower case like the other log
// lines.
inline constexpr std::string_view phoneAskedToStart = "Your iPhone asked to start Display";
inline constexpr std::string_view phoneAskedToStartLog = "the iPhone asked to start Display";
inline constexpr std::string_view noScreenWaitingLog =
    "the iPhone asked to start, but no paired screen was waiting";
inline constexpr std::string_view noScreenWaiting =
    "Your iPhone asked to start, but your car's screen was not waiting";
inline constexpr std::string_view noScreenNote = "no-screen";
inline constexpr std::string_view unlinkNote = "unlink";
inline constexpr std::string_view startNote = "start";
inline constexpr std::string_view standbyName = "Pendrowel Standby";
inline constexpr std::string_view upkeepFailed = "upkeep: a pass failed: {reason}";

// Linking.
inline constexpr std::string_view gettingCode = "Getting a code";
inline constexpr std::string_view scanThis = "Scan this with Pendrowel on your iPhone";
inline constexpr std::string_view phoneShowsNumber = "Your iPhone should show this number";
inline constexpr std::string_view linkedText = "Linked";
inline constexpr std::string_view couldNotSave = "Could not save to the keychain";
inline constexpr std::string_view numbersDiffer = "Not linked: the numbers did not match";

// Updates.
inline constexpr std::string_view developmentCopy =
    "This copy was built for development and does not update itself.";
inline constexpr std::string_view checking = "Checking";
inline constexpr std::string_view upToDate = "Pendrowel Display is up to date.";
// {version}: the release's version.
inline constexpr std::string_view downloadingVersion = "Downloading version {version}";
// With {version} filled in as 2.1 this reads: Version 2.1 is available.
inline constexpr std::string_view versionAvailable = "Version {version} is available";
inline constexpr std::string_view isInPlace =
    "Version {version} is in place. Quit Pendrowel Display and open it again to use it.";
// Log lines; {current}: the running version, {failure}: the name of what went wrong.
inline constexpr std::string_view installingLog = "update: installing {version} over {current}";
inline constexpr std::string_view installFailedLog = "update: failed, {failure}";
inline constexpr std::string_view moveQuestion =
    "Move Pendrowel Display to your Applications folder?";
inline constexpr std::string_view moveWhy =
    "It is running from where it was downloaded. In Applications it can keep itself up to date.";
inline constexpr std::string_view moveButton = "Move to Applications";
inline constexpr std::string_view notNow = "Not Now";
inline constexpr std::string_view couldNotMove = "Pendrowel Display could not move itself";
inline constexpr std::string_view moveByHand =
    "Quit it, drag it into your Applications folder in Files, and open it from there.";

inline constexpr std::string_view settingsTitle = "Pendrowel Display Settings";
inline constexpr std::string_view setupTitle = "Set up Pendrowel Display";

inline constexpr std::string_view yourCar = "Your car";
inline constexpr std::string_view oneOfYourCars = "One of your cars";
// {position}: the screen's place among the paired screens, counted from 1.
inline constexpr std::string_view carScreen = "Car screen {position}";
inline constexpr std::string_view yourCaptureDevice = "your capture device";

// The position carries the meaning: 0 stands for no result yet, and 1 to 4 rise from weak to
// strong, so the order must stay. A sixth entry needs the size raised to compile, while dropping
// one without lowering the size leaves an empty text at the end.
inline constexpr std::array<std::string_view, 5> strengthWords{
    "Measuring the connection",
    "Weak connection",
    "Fair connection",
    "Good connection",
    "Strong connection",
};

// The names of the owner's settings, as the menu and Settings both show them.
inline constexpr std::string_view stayReady = "Stay ready with the lid closed";
inline constexpr std::string_view touch = "Touch from the car's screen";
// The titles returned by title(); the stored texts come from rawValue(), so rewording these leaves
// saved settings readable.
inline constexpr std::string_view automatic = "Automatic";
inline constexpr std::string_view smooth = "Smooth";
inline constexpr std::string_view sharp = "Sharp";
// {setting}: the title of the picture setting chosen.
inline constexpr std::string_view automaticChose = "Automatic chose {setting}";

inline constexpr std::string_view sideRight = "right";
inline constexpr std::string_view sideLeft = "left";
inline constexpr std::string_view sideBottom = "bottom";
inline constexpr std::string_view sideTop = "top";

} // namespace modeltexts
