#pragma once

#include <vector>

#include "platform/rtc/GstSupport.h"
#include "platform/rtc/StatsTranslation.h"

namespace rtc {

// The entries of webrtcbin's statistics reply, in its order, with their plain values.
std::vector<RawStatsEntry> readRawStats(const GstStructure *reply);
// Waits for the reply of a statistics request and reads it; none when webrtcbin gave no reply.
// Runs on the thread that answers the promise.
std::vector<RawStatsEntry> readStatsReply(GstPromise *promise);

} // namespace rtc
