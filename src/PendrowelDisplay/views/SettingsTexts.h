/*
 * Keeps the wording as compile-time constants, grouped by the tab they belong to. Being inline,
 * each is one object however many source files include the header, and each view points at a
 * literal that lasts as long as the program, so it can be passed on without a copy. The tab titles
 * are handed out by title() in SettingsTab.cpp. Several notes come in variants for one setting,
 * and some repeat another constant's words, so a change of wording can touch more than one entry.
 */
#pragma once

#include <string_view>

// The Settings window's texts, in one place. Each is whole, its values named in braces and filled
// with fillIn (see core/Placeholders.h). The names of settings that the menu shows too, and the
// update's texts, are the model's (ModelTexts.h).
namespace settingsTexts {

// The tabs.
inline constexpr std::string_view general = "General";
// The same word names what the user starts and ends in endFirst, soundDisplayNote and
// stayReadyNote. Those are written out on their own and do not follow a new tab title.
inline constexpr std::string_view display = "Display";
inline constexpr std::string_view connection = "Connection";
inline constexpr std::string_view devices = "Devices";
inline constexpr std::string_view about = "About";

// General.
inline constexpr std::string_view openAtLogin = "Open at login";
// The app's name is written out here, in touchRefusedNote and in appName rather than filled in, so
// a new name has to be entered in all three.
inline constexpr std::string_view waitsInTray = "Pendrowel Display waits in the tray.";
inline constexpr std::string_view permissions = "Permissions";
inline constexpr std::string_view permissionsNote =
    "Screen recording and pointer control, as asked for at set-up.";
// The ellipsis is one character but three bytes in UTF-8, so size() of this view is larger than
// the number of letters shown.
inline constexpr std::string_view review = "Review…";
inline constexpr std::string_view updates = "Updates";
inline constexpr std::string_view autoCheck = "Check for updates automatically";
// The interval is part of the words, with no placeholder, so it has to be kept in step with
// whatever schedules the check.
inline constexpr std::string_view autoCheckNote =
    "Once a day. The check sends nothing about this computer.";
inline constexpr std::string_view checkNow = "Check now";
inline constexpr std::string_view installAndReopen = "Install and reopen";
// {version}: the running version.
inline constexpr std::string_view version = "Version {version}";
// Complete as it stands: unlike `version` above it has no braces to fill.
inline constexpr std::string_view versionInDevelopment = "Version in development";
inline constexpr std::string_view endFirst = "End Display first, then install.";
inline constexpr std::string_view howUpdatesWork =
    "The app downloads it, checks it came from us, and it reopens.";

// Display.
inline constexpr std::string_view picture = "Picture";
// This note and the two after it describe one picture choice each. The sizes are stated in words,
// so they have to change along with the scale a choice uses.
inline constexpr std::string_view automaticNote =
    "Starts at half size and steps up while the connection holds. Recommended.";
inline constexpr std::string_view smoothNote =
    "Half size. Best for video, dragging windows and weaker signal.";
inline constexpr std::string_view sharpNote =
    "Full size, the car screen's own pixels. Crispest text. Needs a strong connection.";
inline constexpr std::string_view onCarScreen = "On the car's screen";
inline constexpr std::string_view source = "Source";
inline constexpr std::string_view extraDisplay = "Extra display";
inline constexpr std::string_view notConnected = "Not connected";
// The variant for the extra display as source; sourceDeviceNote is the one for a capture device.
inline constexpr std::string_view sourceDisplayNote =
    "The extra display for your computer. To send a games console or a camera instead, plug in an "
    "HDMI capture adapter and choose it here.";
// Quotes the setting named by `sound`, and the name is broken across two literals, so a search for
// the whole phrase misses this place when the setting is renamed.
inline constexpr std::string_view sourceDeviceNote =
    "Sends this device's picture in place of the extra display, and its sound when Sound in the "
    "car is on. Your computer's own camera is never used. Starts with the next session.";
inline constexpr std::string_view fit = "Fit the display to the car's screen";
inline constexpr std::string_view fitNote =
    "Matches the shape of the browser so there are no bars around the picture.";
inline constexpr std::string_view sound = "Sound in the car";
// Like the source, sound has one note for the extra display and one for a capture device. Both end
// with the same sentence as sourceDeviceNote, so a change in when the setting takes effect
// concerns all three.
inline constexpr std::string_view soundDisplayNote =
    "Plays what your computer plays through the car's speakers, and keeps the computer quiet, "
    "while Display runs. Starts with the next session.";
inline constexpr std::string_view soundDeviceNote =
    "Plays the capture device's sound through the car's speakers. Starts with the next session.";
// Stands in for touchNote where the desktop refuses control of the pointer; it gives the reason
// instead of the gestures.
inline constexpr std::string_view touchRefusedNote =
    "This desktop does not let Pendrowel Display control the pointer.";
inline constexpr std::string_view touchNote =
    "Tap, drag and two-finger scroll, inside the extra display only.";
inline constexpr std::string_view stayReadyNote =
    "On power, start Display from your iPhone without opening the computer.";
inline constexpr std::string_view stayReadyDeafNote = "Link again from your iPhone to use this.";

// Connection.
inline constexpr std::string_view relayOnly = "Use the relay only";
inline constexpr std::string_view relayOnlyNote =
    "Skips trying a direct connection. For comparing the two.";
inline constexpr std::string_view testPicture = "Show a test picture";
inline constexpr std::string_view testPictureNote =
    "Covers the extra display with a clock and small text, to judge delay and sharpness.";
inline constexpr std::string_view lastNumbers = "Last numbers";
inline constexpr std::string_view noSession = "No session yet.";
inline constexpr std::string_view showLog = "Show the log in Files";

// Devices.
inline constexpr std::string_view computers = "Computers";
inline constexpr std::string_view thisComputer = "This computer";
// Begins with the words of thisComputer but is a text of its own, so the two have to be changed
// together.
inline constexpr std::string_view thisComputerNotLinked =
    "This computer. Not linked with your iPhone.";
inline constexpr std::string_view otherComputers =
    "Your other computers are listed, and removed, in Pendrowel on your iPhone.";
// The ellipsis is the usual sign that a question follows, here unlinkQuestion; `unlink`, without
// it, is the wording for going through with it.
inline constexpr std::string_view unlinkButton = "Unlink…";
inline constexpr std::string_view unlinkQuestion = "Unlink this computer?";
inline constexpr std::string_view unlinkWhat = "This computer forgets your cars.";
inline constexpr std::string_view unlink = "Unlink";
inline constexpr std::string_view cancel = "Cancel";
inline constexpr std::string_view cars = "Cars";
inline constexpr std::string_view carsNote =
    "Cars are paired, named and removed in Pendrowel on your iPhone.";
inline constexpr std::string_view noCars = "No cars yet";
inline constexpr std::string_view noCarsNote =
    "Link this computer with your iPhone to add the cars paired there.";
inline constexpr std::string_view startsWithoutCode = "Starts without a code";

// About.
inline constexpr std::string_view appName = "Pendrowel Display";
inline constexpr std::string_view tagline =
    "Your workspace, wherever you park. For use while parked.";
// Names the two things that may be sent, the extra display or a chosen capture device. A further
// kind of source would make the sentence untrue.
inline constexpr std::string_view encryption =
    "The picture is encrypted between your computer and the car's screen. Only the extra display, "
    "or a capture device you choose, is sent, never your computer's own screen.";
inline constexpr std::string_view privacy = "Privacy";
inline constexpr std::string_view terms = "Terms";
inline constexpr std::string_view support = "Support";

} // namespace settingsTexts
