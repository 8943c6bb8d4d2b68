#pragma once

#include <string>
#include <string_view>

// The ICE candidates of a session description.
namespace sdpCandidates {

// The candidates of a description by type, for the log: "host x2, relay x1".
std::string typeCounts(std::string_view sdp);

} // namespace sdpCandidates
