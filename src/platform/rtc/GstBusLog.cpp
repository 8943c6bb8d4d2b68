/*
 * Turns trouble on a pipeline's bus into log lines. The watch that logBus sets calls the handler
 * with the bus's messages until stopLoggingBus takes it away; errors and warnings are logged,
 * other messages pass unread.
 */
#include "GstBusLog.h"

#include "platform/rtc/RtcLog.h"

namespace rtc {

namespace {

gboolean onBusMessage(GstBus *, GstMessage *message, gpointer)
{
    const bool error = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
    if (error || GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING) {
        GError *raw = nullptr;
        gchar *rawDetails = nullptr;
        (error ? gst_message_parse_error : gst_message_parse_warning)(message, &raw, &rawDetails);
        // The parse calls hand over ownership of both, so they are freed on return.
        const GErrorPtr problem(raw);
        const GCharPtr details(rawDetails);
        qCWarning(lcRtc,
                  "%s from %s: %s (%s)",
                  error ? "error" : "warning",
                  GST_OBJECT_NAME(GST_MESSAGE_SRC(message)),
                  problem ? problem->message : "?",
                  details ? details.get() : "");
    }
    // Keeps the watch in place; G_SOURCE_REMOVE would end the logging after one message.
    return G_SOURCE_CONTINUE;
}

} // namespace

void logBus(GstElement *pipeline)
{
    const GObjectPtr<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline)));
    gst_bus_add_watch(bus.get(), onBusMessage, nullptr);
}

void stopLoggingBus(GstElement *pipeline)
{
    const GObjectPtr<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline)));
    gst_bus_remove_watch(bus.get());
}

} // namespace rtc
