#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rtc {

// The SHA-256 certificate fingerprint a description announces: the value of its first
// "a=fingerprint:sha-256 " line (any case), trimmed and upper-cased. None without such a line.
std::optional<std::string> sha256Fingerprint(std::string_view sdp);

struct TrackName
{
    std::string streamId;
    std::string trackId;
};

// Names the sending tracks in order of their media sections: the i-th section that sends gets the
// i-th name in its "a=msid:" and "a=ssrc:… msid:" lines. Everything else stays byte for byte.
std::string nameTracks(std::string_view sdp, const std::vector<TrackName> &names);

// Whether the text has the fields of a candidate line, without its "a=":
// "candidate:<foundation> <component> <transport> <priority> <address> <port> typ <type> …".
bool looksLikeIceCandidate(const std::string &candidate);

} // namespace rtc
