#include "GstMediaTracks.h"

#include <array>

#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

namespace rtc {

namespace {

using PixelBufferRef = std::shared_ptr<const PixelBuffer>;

// Each plane's memory keeps the whole picture alive until GStreamer lets go of it.
GstMemory *wrapPlane(const PixelBufferRef &picture, int plane, gsize size)
{
    auto *owner = new PixelBufferRef(picture);
    return gst_memory_new_wrapped(
        GST_MEMORY_FLAG_READONLY,
        const_cast<std::uint8_t *>(picture->plane(plane)),
        size,
        0,
        size,
        owner,
        [](gpointer data) { delete static_cast<PixelBufferRef *>(data); });
}

GstBuffer *wrapPicture(const PixelBufferRef &picture)
{
    const bool nv12 = picture->format() == PixelBuffer::Format::nv12;
    const int planes = nv12 ? 2 : 3;
    const int chromaRows = (picture->height() + 1) / 2;
    GstBuffer *buffer = gst_buffer_new();
    std::array<gsize, GST_VIDEO_MAX_PLANES> offsets{};
    std::array<gint, GST_VIDEO_MAX_PLANES> strides{};
    gsize offset = 0;
    for (int plane = 0; plane < planes; ++plane) {
        const int rows = plane == 0 ? picture->height() : chromaRows;
        const auto size = static_cast<gsize>(picture->stride(plane)) * static_cast<gsize>(rows);
        gst_buffer_append_memory(buffer, wrapPlane(picture, plane, size));
        offsets[static_cast<std::size_t>(plane)] = offset;
        strides[static_cast<std::size_t>(plane)] = picture->stride(plane);
        offset += size;
    }
    gst_buffer_add_video_meta_full(buffer,
                                   GST_VIDEO_FRAME_FLAG_NONE,
                                   nv12 ? GST_VIDEO_FORMAT_NV12 : GST_VIDEO_FORMAT_I420,
                                   static_cast<guint>(picture->width()),
                                   static_cast<guint>(picture->height()),
                                   static_cast<guint>(planes),
                                   offsets.data(),
                                   strides.data());
    return buffer;
}

} // namespace

void GstVideoSource::adaptOutputFormat(int width, int height, int framesPerSecond)
{
    std::lock_guard lock(m_mutex);
    m_format = {width, height, framesPerSecond};
}

VideoFormat GstVideoSource::format() const
{
    std::lock_guard lock(m_mutex);
    return m_format;
}

void GstVideoSource::attach(GstElement *input)
{
    std::lock_guard lock(m_mutex);
    m_input = retain(input);
    m_inputWidth = 0;
}

void GstVideoSource::onFrame(const VideoFrame &frame)
{
    const PixelBufferRef &picture = frame.buffer;
    if (!picture || picture->width() <= 0 || picture->height() <= 0) {
        return;
    }
    std::lock_guard lock(m_mutex);
    if (!m_input) {
        return;
    }
    if (picture->width() != m_inputWidth || picture->height() != m_inputHeight
        || picture->format() != m_inputFormat) {
        const GstCapsPtr caps(
            gst_caps_new_simple("video/x-raw",
                                "format",
                                G_TYPE_STRING,
                                picture->format() == PixelBuffer::Format::nv12 ? "NV12" : "I420",
                                "width",
                                G_TYPE_INT,
                                picture->width(),
                                "height",
                                G_TYPE_INT,
                                picture->height(),
                                "framerate",
                                GST_TYPE_FRACTION,
                                m_format.framesPerSecond,
                                1,
                                nullptr));
        gst_app_src_set_caps(GST_APP_SRC(m_input.get()), caps.get());
        m_inputWidth = picture->width();
        m_inputHeight = picture->height();
        m_inputFormat = picture->format();
    }
    gst_app_src_push_buffer(GST_APP_SRC(m_input.get()), wrapPicture(picture));
}

} // namespace rtc
