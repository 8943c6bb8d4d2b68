#pragma once

#include <vector>

#include "platform/rtc/GstSupport.h"
#include "platform/rtc/StatsTranslation.h"

namespace rtc {

// The entries of webrtcbin's statistics reply, in its order, with their plain values.
std::vector<RawStatsEntry> readRawStats(const GstStructure *reply);

} // namespace rtc
