#pragma once

#include "platform/rtc/GstSupport.h"

namespace rtc {

// Webrtcbin's ICE states as they are now, in the layer's terms.
IceConnectionState iceConnectionState(GstElement *webrtcbin);
IceGatheringState iceGatheringState(GstElement *webrtcbin);

} // namespace rtc
