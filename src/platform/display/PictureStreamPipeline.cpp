#include "PictureStreamPipeline.h"

namespace {

glib::GObjectPtr<GstElement> makeElement(const char *factory, const char *name)
{
    return glib::adopt(gst_element_factory_make(factory, name));
}

} // namespace

glib::GObjectPtr<GstElement>
makePictureStreamPipeline(std::uint32_t node, PixelSize size, std::string &failure)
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
    // The bin takes references of its own; ours go at the end of this scope.
    gst_bin_add_many(GST_BIN(pipeline.get()), source.get(), sink.get(), nullptr);
    if (!gst_element_link(source.get(), sink.get())) {
        failure = "the PipeWire source does not link to the picture sink";
        return nullptr;
    }
    return pipeline;
}
