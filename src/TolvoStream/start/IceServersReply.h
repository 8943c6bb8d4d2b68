#pragma once

#include <vector>

#include "core/Json.h"
#include "platform/rtc/Rtc.h"

// The ICE servers of the service's "ice" reply: one for each entry of "iceServers" when that is
// an array of nothing but objects, none otherwise. An entry's "urls" is one text or an array of
// nothing but texts (anything else gives no URLs); "username" and "credential" count only as
// texts.
std::vector<rtc::IceServer> iceServers(const Json &reply);
