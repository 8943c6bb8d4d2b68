/*
 * Holds the wording of a session's start, from the reasons it can fail to its log lines. Many
 * texts are fragments that callers set around values, so the spaces and punctuation at both ends
 * belong to the text: without them a number would run into a word. A fragment that opens a
 * parenthesis needs a later one that closes it.
 */
#pragma once

#include <string_view>

// What the start of a session writes for the owner and into its log, in one place. A text ending
// in a space, "(" or ": " is followed by a value.
namespace startTexts {

// inline gives the whole program one object for each text, however many files include this header.
// The views point at literals, so they stay valid for as long as the program runs.
inline constexpr std::string_view keepAwakeReason = "Sending the display to the car";
inline constexpr std::string_view displayName = "Pendrowel Display";
inline constexpr std::string_view unnamedComputer = "Mac";

// Failures that end the start.
inline constexpr std::string_view stillMirrored =
    "macOS kept the extra display mirroring this Mac's own screen, so nothing was sent. Turn "
    "mirroring off in System Settings, Displays, then start again.";
// Starts small and has no full stop, unlike the failures that give the owner advice in whole
// sentences.
inline constexpr std::string_view noRelay = "no relay is available, so relay only cannot run";
inline constexpr std::string_view noConnection = "could not create the connection";
inline constexpr std::string_view noVideoTrack = "could not add the video track";
inline constexpr std::string_view noOffer = "no offer";
inline constexpr std::string_view noLocalDescription = "no local description";
inline constexpr std::string_view noAnswer =
    "the receiver did not answer. Check the room code on the car's screen.";
inline constexpr std::string_view notOpened =
    "the connection did not open. The receiver may be on a network that blocks it.";
// This failure concerns the pairing secret; notConfirmed below is its counterpart for the check
// number. Both tell the owner that nothing was sent.
inline constexpr std::string_view notProven =
    "that screen could not prove it is one of your paired cars, so nothing was sent";
inline constexpr std::string_view noCheckNumber =
    "could not make the check number for this connection";
inline constexpr std::string_view notConfirmed =
    "the check number was not confirmed, so nothing was sent";

// Why the session ended by itself.
inline constexpr std::string_view displayRemoved =
    "Display ended because macOS removed the extra display";

// How the receiver was proven, as the figures show it.
inline constexpr std::string_view byPairingSecret = "pairing secret";
// The two ways of proof match the log lines further down: proven goes with the pairing secret,
// fallingBack and checkNumberShown with this one.
inline constexpr std::string_view byCheckNumber = "check number";

// Log lines.
inline constexpr std::string_view deviceSource =
    "source: a capture device, opened once the receiver is verified; up to ";
// Stands between a height and a rate, as in "up to 1080 lines at up to 60".
inline constexpr std::string_view linesAtUpTo = " lines at up to ";
inline constexpr std::string_view displayPixels = "display ";
// Follows the size of the display and leads on to what is sent, which can differ from it.
inline constexpr std::string_view pixelsSending = " pixels; sending ";
inline constexpr std::string_view atUpTo = " at up to ";
inline constexpr std::string_view fpsThen = " fps, ";
// Unlike atUpTo it brings its own comma, so it can follow a finished figure.
inline constexpr std::string_view upTo = ", up to ";
inline constexpr std::string_view mbps = " Mbps";
inline constexpr std::string_view relayOnly = ", relay only";
// Starts with a space because the name of the codec goes before it.
inline constexpr std::string_view codecMissing = " is not available; using the default";
inline constexpr std::string_view soundNeedsNewerSystem =
    "sound is off: it needs macOS 14.2 or later";
inline constexpr std::string_view soundTrackRefused =
    "sound is off: the audio track could not be added";
// Takes a reason after it, while the two texts above are complete with theirs.
inline constexpr std::string_view soundOff = "sound is off: ";
inline constexpr std::string_view soundTaken = "sound: taking the Mac's sound (";
// Closes the parenthesis that soundTaken opens, so the two belong together around one value.
inline constexpr std::string_view speakersSilent =
    "); the Mac's speakers are silent while this runs";
inline constexpr std::string_view startingSmall = "starting small until the connection is measured";
inline constexpr std::string_view touchNotAllowed =
    "touch is off: allow this program under System Settings, Privacy & Security, Accessibility, "
    "then start again";
inline constexpr std::string_view deviceSoundRefused =
    "sound is off: the capture device's sound arrived as ";
// Ends the sentence that deviceSoundRefused begins. With a format such as
// DeviceSource::refusedSoundText writes, it reads "arrived as 44100 Hz, 2 channel(s), 16 bits,
// which cannot be sent".
inline constexpr std::string_view cannotBeSent = ", which cannot be sent";
inline constexpr std::string_view pointerLeftInCorner =
    "the pointer was left in a screen corner when the display appeared; moved it clear of any hot "
    "corner";
inline constexpr std::string_view soundReport = "sound: ";
// Needs a count before it and the level after it.
inline constexpr std::string_view blocksTakenLevel = " blocks taken, level ";
// Follows a count of its own and is completed by takingIt or notTakingIt.
inline constexpr std::string_view refusedLibrary = " refused, the library is ";
inline constexpr std::string_view takingIt = "taking it";
inline constexpr std::string_view notTakingIt = "not taking it";

inline constexpr std::string_view offerReady = "offer ready (";
inline constexpr std::string_view onHotspot =
    "on an iPhone hotspot: also offering the path through the phone";
inline constexpr std::string_view answerReceived = "answer received (";
// Ends the lines that offerReady and answerReceived begin with an open parenthesis.
inline constexpr std::string_view closing = ")";

inline constexpr std::string_view phonePathRefused =
    "the path through the phone could not be added: ";
inline constexpr std::string_view proven =
    "the receiver proved it is one of the owner's paired screens";
inline constexpr std::string_view fallingBack =
    "the receiver could not prove it holds a pairing secret; falling back to the check number";
inline constexpr std::string_view checkNumberShown =
    "check number shown: waiting for the owner to compare it with the receiver's screen";
inline constexpr std::string_view touchOn =
    "touch from the receiver is on, inside the extra display only";
inline constexpr std::string_view captureDevice = "capture device ";
// Follows the capture device's rate; what is being sent comes after it.
inline constexpr std::string_view fpsSending = " fps; sending ";
inline constexpr std::string_view soundFromDevice = "sound: taking it from ";
// Begins with a semicolon, so it joins straight onto the device name that follows soundFromDevice.
inline constexpr std::string_view macSoundNotSent = "; the Mac's own sound is not sent";
inline constexpr std::string_view noDeviceSound =
    "sound is off: no sound input was found on the capture device";

} // namespace startTexts
