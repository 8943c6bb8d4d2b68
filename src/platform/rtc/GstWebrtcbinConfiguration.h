#pragma once

#include "platform/rtc/GstSupport.h"

namespace rtc {

// Sets webrtcbin up for the configuration: everything on one bundle, the ICE transport policy,
// no added latency, the STUN and TURN servers, and the extra local addresses of its ICE agent.
// A server or address webrtcbin refuses is logged and left out.
void configureWebrtcbin(GstElement *webrtcbin, const Configuration &configuration);

} // namespace rtc
