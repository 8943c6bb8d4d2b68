#include "PipeWireConsumer.h"

#include <gst/app/gstappsink.h>

#include "DisplayLog.h"
#include "core/LogText.h"

namespace {

constexpr const char *streamEnded = "the display's picture stream ended";

glib::GObjectPtr<GstElement> makeElement(const char *factory, const char *name)
{
    return glib::adopt(gst_element_factory_make(factory, name));
}

} // namespace

std::unique_ptr<PipeWireConsumer>
PipeWireConsumer::start(std::uint32_t node, PixelSize size, std::string &failure)
{
    if (!gst_is_initialized()) {
        gst_init(nullptr, nullptr);
    }
    auto pipeline = glib::adopt(gst_pipeline_new("pipewire-consumer"));
    auto source = makeElement("pipewiresrc", "source");
    auto sink = makeElement("appsink", "sink");
    if (!pipeline || !source || !sink) {
        failure = "GStreamer's PipeWire source is missing (gstreamer1.0-pipewire)";
        return nullptr;
    }
    const std::string path = std::to_string(node);
    // Copied out of PipeWire's buffers at once: a picture kept here or by a puller then never
    // holds one of the compositor's few buffers, which would stop its stream.
    g_object_set(source.get(),
                 "path",
                 path.c_str(),
                 "client-name",
                 "pendrowel-display",
                 "always-copy",
                 TRUE,
                 nullptr);
    const glib::GstCapsPtr caps(gst_caps_new_simple("video/x-raw",
                                                    "format",
                                                    G_TYPE_STRING,
                                                    "BGRx",
                                                    "width",
                                                    G_TYPE_INT,
                                                    size.width,
                                                    "height",
                                                    G_TYPE_INT,
                                                    size.height,
                                                    nullptr));
    // The newest picture only, handed on as it comes: the puller paces itself.
    g_object_set(sink.get(),
                 "caps",
                 caps.get(),
                 "max-buffers",
                 1u,
                 "drop",
                 TRUE,
                 "sync",
                 FALSE,
                 "enable-last-sample",
                 FALSE,
                 nullptr);
    GstElement *rawSource = source.get();
    GstElement *rawSink = sink.get();
    gst_bin_add_many(GST_BIN(pipeline.get()), source.get(), sink.get(), nullptr);
    // The bin holds them now.
    source.release();
    sink.release();
    if (!gst_element_link(rawSource, rawSink)) {
        failure = "the PipeWire source does not link to the picture sink";
        return nullptr;
    }
    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        failure = "the display's picture stream did not start";
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        return nullptr;
    }
    return std::unique_ptr<PipeWireConsumer>(
        new PipeWireConsumer(std::move(pipeline), rawSink, size));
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
