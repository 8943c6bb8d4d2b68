#include "PipeWireConsumer.h"

#include <gst/app/gstappsink.h>

#include "DisplayLog.h"
#include "PictureStreamPipeline.h"
#include "core/LogText.h"

namespace {

constexpr const char *streamEnded = "the display's picture stream ended";

} // namespace

std::unique_ptr<PipeWireConsumer>
PipeWireConsumer::start(std::uint32_t node, PixelSize size, std::string &failure)
{
    glib::GObjectPtr<GstElement> pipeline = makePictureStreamPipeline(node, size, failure);
    if (!pipeline) {
        return nullptr;
    }
    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        failure = "the display's picture stream did not start";
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        return nullptr;
    }
    // The pipeline holds the sink for as long as the consumer holds the pipeline.
    const glib::GObjectPtr<GstElement> sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink"));
    return std::unique_ptr<PipeWireConsumer>(
        new PipeWireConsumer(std::move(pipeline), sink.get(), size));
}

PipeWireConsumer::PipeWireConsumer(glib::GObjectPtr<GstElement> pipeline,
                                   GstElement *sink,
                                   PixelSize size)
    : m_pipeline(std::move(pipeline))
    , m_sink(sink)
    , m_size(size)
{}

PipeWireConsumer::~PipeWireConsumer()
{
    gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
}

PipeWireConsumer::Pulled PipeWireConsumer::pull(std::chrono::nanoseconds timeout)
{
    Pulled pulled;
    pulled.sample.reset(gst_app_sink_try_pull_sample(GST_APP_SINK(m_sink), timeout.count()));
    if (pulled.sample) {
        const std::lock_guard lock(m_mutex);
        m_last.reset(gst_sample_ref(pulled.sample.get()));
        return pulled;
    }
    const glib::GObjectPtr<GstBus> bus(gst_element_get_bus(m_pipeline.get()));
    if (GstMessage *message = gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR)) {
        GError *error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const glib::GErrorPtr owned(error);
        pulled.ended = error && error->message ? oneLine(error->message) : streamEnded;
        gst_message_unref(message);
        qCInfo(lcDisplay, "the picture stream failed: %s", pulled.ended->c_str());
    } else if (gst_app_sink_is_eos(GST_APP_SINK(m_sink))) {
        pulled.ended = streamEnded;
    }
    return pulled;
}

glib::GstSamplePtr PipeWireConsumer::newest()
{
    if (Pulled pulled = pull(std::chrono::nanoseconds(0)); pulled.sample) {
        return std::move(pulled.sample);
    }
    const std::lock_guard lock(m_mutex);
    return glib::GstSamplePtr(m_last ? gst_sample_ref(m_last.get()) : nullptr);
}
