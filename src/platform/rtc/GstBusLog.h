#pragma once

#include "platform/rtc/GstSupport.h"

namespace rtc {

// Writes the pipeline's errors and warnings to the layer's log. Qt's event loop runs GLib's
// default context, so the bus is read on the main thread.
void logBus(GstElement *pipeline);
void stopLoggingBus(GstElement *pipeline);

} // namespace rtc
