#pragma once

#include <string_view>

// What the streaming session writes for the owner and into its log, in one place. Each text is
// whole, its values named in braces and filled with fillIn (see core/Placeholders.h).
namespace sessionTexts {

// The reasons of the adaptation ladder.
// {shown}: the frame rate the receiver shows; {sent}: the rate sent.
inline constexpr std::string_view receiverShows =
    "the receiver shows {shown} of {sent} frames a second";
// {count}: how many more times than at the last look.
inline constexpr std::string_view pictureFroze = "the picture froze {count} times";
inline constexpr std::string_view receiverDropped = "the receiver dropped {count} frames";
inline constexpr std::string_view bufferGrew = "the receiver's buffer grew to {milliseconds} ms";
inline constexpr std::string_view steady = "steady for 30 seconds";

// Why a session ended by itself, as the owner is told.
inline constexpr std::string_view connectionLost = "The connection to the car was lost";
inline constexpr std::string_view endedFromCar = "Ended from the car's screen";
inline constexpr std::string_view captureEnded =
    "Display ended because screen recording stopped. Start again.";
inline constexpr std::string_view deviceEnded =
    "Display ended because the capture device stopped. Check it is still plugged in, then start "
    "again.";
inline constexpr std::string_view mirroringEnded =
    "Display ended because the extra display was mirroring this computer's own screen. Turn "
    "mirroring off in Settings, then start again.";

// Notices for the owner while the session goes on.
inline constexpr std::string_view mirroringUndone =
    "Mirroring was turned off. Display works as an extra display only.";
inline constexpr std::string_view hotspotLeft =
    "Your computer left your iPhone's hotspot, so Display is using the relay. Rejoin the hotspot "
    "for the direct connection.";

// The session's own log lines; {reason} is what the failing part said, kept on one line.
inline constexpr std::string_view stopped = "stopped";
inline constexpr std::string_view ending = "ending: {reason}";
// {state}: the connection's state, as WebRTC names it.
inline constexpr std::string_view connectionState = "connection: {state}";

inline constexpr std::string_view captureEndedWhileSettling =
    "the desktop ended the capture while the display settled after resizing: {reason}";
inline constexpr std::string_view captureStoppedByItself =
    "the capture stopped by itself: {reason}";
inline constexpr std::string_view captureStartedAgain = "the capture was started again";
inline constexpr std::string_view captureNotStartedAgain =
    "the capture could not be started again: {reason}";
inline constexpr std::string_view deviceStoppedByItself =
    "the capture device stopped by itself: {reason}";
inline constexpr std::string_view mirroringPaused =
    "the extra display started mirroring another screen: capture paused";
inline constexpr std::string_view mirroringResumed =
    "the extra display is separate again: capture resumed";
inline constexpr std::string_view captureNotResumed = "the capture could not be resumed: {reason}";
inline constexpr std::string_view slowToSettle =
    "the display was slow to settle after resizing; starting the capture anyway";
// {points}: the display's size in points, {pixels}: the size sent, {size}: the size asked for;
// each as "1280x732".
inline constexpr std::string_view refitted =
    "display refitted to the car's window: {points} points, sending {pixels}";
inline constexpr std::string_view resizeRefused =
    "the desktop refused {size} for the display; keeping {points}";
inline constexpr std::string_view refitRestartFailed =
    "could not restart the capture after resizing the display: {reason}";

// A move on the ladder: {reason} is one of the reasons above, {level} the name of the level
// moved to, {fps} the frame rate it sends at most (given where the source is not a display).
inline constexpr std::string_view automatic = "automatic: {reason}; now {level}";
inline constexpr std::string_view automaticAtFrameRate =
    "automatic: {reason}; now {level}, at up to {fps} frames a second";
inline constexpr std::string_view pictureSettingChanged = "picture setting changed";
inline constexpr std::string_view pictureRestartFailed =
    "could not restart the capture for the new picture setting: {reason}";
inline constexpr std::string_view motionMoving =
    "motion: the picture is moving; keeping it smooth before sharp";
inline constexpr std::string_view motionSettled =
    "motion: the picture has settled; keeping it sharp before smooth";
inline constexpr std::string_view softStartFull =
    "soft start: the bitrate is back to all of its limit";
inline constexpr std::string_view softStartHolding =
    "soft start: holding the bitrate at 40% of its limit until the picture moves";

// {capability}: what the receiver says it can do.
inline constexpr std::string_view receiverCapability = "receiver: {capability}";
inline constexpr std::string_view carFlooding =
    "the car sent more than {count} messages in a second; the rest of such a second is dropped";
inline constexpr std::string_view soundPlaying = "sound: the car is playing it";
inline constexpr std::string_view soundBlocked =
    "sound: the car will not play it until its screen is touched";
// {kind}: the touch's kind, as the car names it.
inline constexpr std::string_view touch = "touch {kind}";
inline constexpr std::string_view touchNotAllowed =
    "touch is off: this desktop does not let this program control the pointer";
inline constexpr std::string_view lockedTold = "locked: told the car";
inline constexpr std::string_view unlockedTold = "unlocked: told the car";

// {census}: one of the two texts below; {paths}: each pair of candidates the connection tried,
// with its state and count.
inline constexpr std::string_view paths = "paths: {census}";
inline constexpr std::string_view censusReached =
    "{paths}; checks from the car that reached this computer directly: yes";
inline constexpr std::string_view censusNotReached =
    "{paths}; checks from the car that reached this computer directly: none";
inline constexpr std::string_view relayedOnHotspot =
    "on the relay; this computer is still on the iPhone's hotspot, so the phone stopped carrying "
    "it (locked, or Pendrowel not in front). Trying again every 10 seconds";
inline constexpr std::string_view relayedOffHotspot =
    "on the relay; this computer is no longer on an iPhone's hotspot. Trying again every 10 "
    "seconds";
inline constexpr std::string_view phonePathAgain = "on the path through the phone again";

} // namespace sessionTexts
