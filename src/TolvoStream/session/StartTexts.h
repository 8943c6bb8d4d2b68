#pragma once

#include <string_view>

// What the start of a session writes for the owner and into its log, in one place. Each text is
// whole, its values named in braces and filled with fillIn (see core/Placeholders.h).
namespace startTexts {

inline constexpr std::string_view keepAwakeReason = "Sending the display to the car";
inline constexpr std::string_view displayName = "Pendrowel Display";
inline constexpr std::string_view unnamedComputer = "Computer";

// Failures that end the start.
inline constexpr std::string_view stillMirrored =
    "The desktop kept the extra display mirroring this computer's own screen, so nothing was "
    "sent. Turn mirroring off in Settings, Displays, then start again.";
inline constexpr std::string_view noRelay = "no relay is available, so relay only cannot run";
inline constexpr std::string_view noConnection = "could not create the connection";
inline constexpr std::string_view noVideoTrack = "could not add the video track";
inline constexpr std::string_view noOffer = "no offer";
inline constexpr std::string_view noLocalDescription = "no local description";
inline constexpr std::string_view noAnswer =
    "the receiver did not answer. Check the room code on the car's screen.";
inline constexpr std::string_view notOpened =
    "the connection did not open. The receiver may be on a network that blocks it.";
inline constexpr std::string_view notProven =
    "that screen could not prove it is one of your paired cars, so nothing was sent";
inline constexpr std::string_view noCheckNumber =
    "could not make the check number for this connection";
inline constexpr std::string_view notConfirmed =
    "the check number was not confirmed, so nothing was sent";

// Why the session ended by itself.
inline constexpr std::string_view displayRemoved =
    "Display ended because the desktop removed the extra display";

// How the receiver was proven, as the figures show it.
inline constexpr std::string_view byPairingSecret = "pairing secret";
inline constexpr std::string_view byCheckNumber = "check number";

// Log lines.
// What a session sends at most: {fps} frames a second, the {codec}, {megabits} a second.
inline constexpr std::string_view limits = "{fps} fps, {codec}, up to {megabits} Mbps";
inline constexpr std::string_view limitsRelayOnly =
    "{fps} fps, {codec}, up to {megabits} Mbps, relay only";
// {lines}: the picture's height; {limits}: one of the two texts above.
inline constexpr std::string_view deviceSource =
    "source: a capture device, opened once the receiver is verified; up to {lines} lines at up to "
    "{limits}";
// {display}: the display's size in pixels, {sent}: the size sent, each as "2560x1464".
inline constexpr std::string_view displaySource =
    "display {display} pixels; sending {sent} at up to {limits}";
inline constexpr std::string_view codecMissing = "{codec} is not available; using the default";
inline constexpr std::string_view soundNeedsSoundServer =
    "sound is off: it needs a PulseAudio or PipeWire sound server";
inline constexpr std::string_view soundTrackRefused =
    "sound is off: the audio track could not be added";
inline constexpr std::string_view soundOff = "sound is off: {reason}";
// {format}: as "48000 Hz, 2 channel(s)".
inline constexpr std::string_view soundTaken =
    "sound: taking the computer's sound ({format}); the computer's speakers are silent while "
    "this runs";
inline constexpr std::string_view startingSmall = "starting small until the connection is measured";
inline constexpr std::string_view touchNotAllowed =
    "touch is off: this desktop does not let this program control the pointer";
inline constexpr std::string_view deviceSoundRefused =
    "sound is off: the capture device's sound arrived as {format}, which cannot be sent";
inline constexpr std::string_view pointerLeftInCorner =
    "the pointer was left in a screen corner when the display appeared; moved it clear of any hot "
    "corner";
// {blocks}: the sound blocks taken, {level} their loudness, {refused} the blocks the library
// turned away.
inline constexpr std::string_view soundReportTaking =
    "sound: {blocks} blocks taken, level {level}, {refused} refused, the library is taking it";
inline constexpr std::string_view soundReportNotTaking =
    "sound: {blocks} blocks taken, level {level}, {refused} refused, the library is not taking it";

// {candidates}: the description's candidates counted by type.
inline constexpr std::string_view offerReady = "offer ready ({candidates})";
inline constexpr std::string_view onHotspot =
    "on an iPhone hotspot: also offering the path through the phone";
inline constexpr std::string_view answerReceived = "answer received ({candidates})";

inline constexpr std::string_view phonePathRefused =
    "the path through the phone could not be added: {reason}";
inline constexpr std::string_view proven =
    "the receiver proved it is one of the owner's paired screens";
inline constexpr std::string_view fallingBack =
    "the receiver could not prove it holds a pairing secret; falling back to the check number";
inline constexpr std::string_view checkNumberShown =
    "check number shown: waiting for the owner to compare it with the receiver's screen";
inline constexpr std::string_view touchOn =
    "touch from the receiver is on, inside the extra display only";
// {name}: the device; {size} what it gives and {sent} what is sent, as "1920x1080".
inline constexpr std::string_view captureDevice =
    "capture device {name}: {size} at {fps} fps; sending {sent}";
inline constexpr std::string_view soundFromDevice =
    "sound: taking it from {device}; the computer's own sound is not sent";
inline constexpr std::string_view noDeviceSound =
    "sound is off: no sound input was found on the capture device";

} // namespace startTexts
