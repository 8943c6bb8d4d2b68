#pragma once

#include <gst/rtp/gstrtphdrext.h>

namespace rtc {

// The RTP header extension that tells the receiver how long it may hold pictures before showing
// them (12 bits each of the shortest and the longest delay, in tens of milliseconds). Sent as
// zero and zero on every video packet: the browser then shows each picture as soon as it is
// decoded, instead of smoothing the rate with a delay of its own, which is what a touch screen
// needs.
inline constexpr const char *playoutDelayUri =
    "http://www.webrtc.org/experiments/rtp-hdrext/playout-delay";
// The id it has in the description and in the packets.
inline constexpr guint playoutDelayExtensionId = 5;

// A new extension writing under its id; the caller owns the reference.
GstRTPHeaderExtension *makePlayoutDelayExtension();

} // namespace rtc
