#pragma once

#include <string>
#include <vector>

#include "core/Json.h"

namespace rtc {

// One entry of a statistics report, under the names the W3C statistics give: "outbound-rtp",
// "candidate-pair", "transport", "local-candidate", "remote-candidate", … with camel-case members
// ("bytesSent", "framesEncoded", "selectedCandidatePairId", "candidateType", …).
struct StatsEntry
{
    std::string id;
    std::string type;
    double timestampMs = 0;
    Json members = Json::object();
};

using StatsReport = std::vector<StatsEntry>;

} // namespace rtc
