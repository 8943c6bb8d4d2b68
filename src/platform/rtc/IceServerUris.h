#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/rtc/Rtc.h"

namespace rtc {

// ICE servers in the form webrtcbin takes: one STUN server, any number of TURN servers. The TURN
// URIs carry credentials: never log them.
struct IceServerUris
{
    std::optional<std::string> stunServer; // "stun://host:port"
    std::vector<std::string> turnServers; // "turn(s)://user:pass@host:port?transport=…"
};

// The first STUN URL becomes the STUN server; every TURN URL with a user name and a credential
// becomes a TURN server (user and credential escaped, IPv6 hosts in brackets); anything else is
// left out.
IceServerUris toIceServerUris(const std::vector<IceServer> &servers);

} // namespace rtc
