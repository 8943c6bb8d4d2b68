/*
 * Builds the buffer an encoder takes from one NV12 picture: GstVideoInfo gives the plane layout,
 * the new buffer is mapped for writing, and libyuv splits the interleaved chroma into two planes.
 * A failure before the copy gives null and leaves nothing allocated.
 */
#include "Nv12ToI420.h"

#include <gst/video/video.h>

#include <libyuv/convert.h>

namespace rtc {

GstBuffer *nv12ToI420(const PixelBuffer &picture)
{
    const int width = picture.width();
    const int height = picture.height();
    GstVideoInfo info;
    // The size is checked before the casts, which would turn a negative value into a huge unsigned
    // one.
    if (width <= 0 || height <= 0
        || !gst_video_info_set_format(&info,
                                      GST_VIDEO_FORMAT_I420,
                                      static_cast<guint>(width),
                                      static_cast<guint>(height))) {
        return nullptr;
    }
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        if (buffer) {
            gst_buffer_unref(buffer);
        }
        return nullptr;
    }
    // Planes are placed by the layout in `info`, not by the width, because GStreamer pads rows to
    // multiples of four bytes: at width 1366 the luma stride is 1368 and each chroma stride 684.
    const auto plane = [&](int index) {
        return map.data + GST_VIDEO_INFO_PLANE_OFFSET(&info, index);
    };
    const auto stride = [&](int index) {
        return GST_VIDEO_INFO_PLANE_STRIDE(&info, index);
    };
    libyuv::NV12ToI420(picture.plane(0),
                       picture.stride(0),
                       picture.plane(1),
                       picture.stride(1),
                       plane(0),
                       stride(0),
                       plane(1),
                       stride(1),
                       plane(2),
                       stride(2),
                       width,
                       height);
    gst_buffer_unmap(buffer, &map);
    return buffer;
}

} // namespace rtc
