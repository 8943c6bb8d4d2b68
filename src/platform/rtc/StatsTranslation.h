#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Json.h"
#include "platform/rtc/OutputSize.h"
#include "platform/rtc/StatsReport.h"

namespace rtc {

// An entry as webrtcbin reports it: its own type name and dashed member names.
struct RawStatsEntry
{
    std::string id;
    std::string type;
    Json fields = Json::object();
};

// What the layer knows of its video sender that webrtcbin does not report.
struct VideoSenderFigures
{
    std::uint64_t framesEncoded = 0;
    PictureSize frameSize;
    std::string encoder;
};

// Webrtcbin's report in the W3C form, mended: local and remote candidate entries carry each
// other's type (their ids are right), an outbound entry's kind is taken from its codec by ssrc,
// the video sender gets the figures webrtcbin lacks, and candidate pairs get their state,
// nomination, round trip and the checks received that can be told from the report itself.
StatsReport translateStats(const std::vector<RawStatsEntry> &raw, const VideoSenderFigures &video);

} // namespace rtc
