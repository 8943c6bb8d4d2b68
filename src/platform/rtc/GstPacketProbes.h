#pragma once

#include <memory>

#include "platform/rtc/GstSupport.h"
#include "platform/rtc/LivenessWatch.h"
#include "platform/rtc/SignalContext.h"

namespace rtc {

// Notes on `clock` every packet the pipeline receives from the peer and every media packet it
// sends, as the ICE elements appear in it.
void probePackets(GstElement *pipeline,
                  std::shared_ptr<PacketClock> clock,
                  SignalConnections &signals);

} // namespace rtc
