/*
 * Turns GStreamer samples into the program's own picture, time and sound values. The functions
 * work independently and only borrow the sample: the buffer and caps read from it belong to it and
 * are not released here. A picture stays in GStreamer's memory behind a shared pointer, and the
 * last release unmaps the frame. Sound bytes are copied instead, so that buffer is unmapped before
 * the function returns.
 */
#include "GstSamples.h"

#include <cstring>

#include <gst/audio/audio.h>
#include <gst/video/video.h>

namespace devices {

namespace {

constexpr std::int32_t nanosecondsTimescale = 1'000'000'000;

// Takes over the mapping made in pictureOf. Copying a GstVideoFrame copies only the struct, so
// exactly one object may unmap it, which is why this class cannot be copied.
class GstPixelBuffer final : public PixelBuffer
{
public:
    // Takes a frame mapped for reading, which holds its own reference to the buffer.
    explicit GstPixelBuffer(const GstVideoFrame &frame)
        : m_frame(frame)
    {}

    ~GstPixelBuffer() override { gst_video_frame_unmap(&m_frame); }

    GstPixelBuffer(const GstPixelBuffer &) = delete;
    GstPixelBuffer &operator=(const GstPixelBuffer &) = delete;

    Format format() const override
    {
        // pictureOf lets only NV12 and I420 through, so whatever is not NV12 here is I420.
        return GST_VIDEO_FRAME_FORMAT(&m_frame) == GST_VIDEO_FORMAT_NV12 ? Format::nv12
                                                                         : Format::i420;
    }

    int width() const override { return GST_VIDEO_FRAME_WIDTH(&m_frame); }

    int height() const override { return GST_VIDEO_FRAME_HEIGHT(&m_frame); }

    // Valid indexes depend on the format: 0 and 1 for NV12, 0 to 2 for I420. The index is not
    // checked.
    const std::uint8_t *plane(int index) const override
    {
        return static_cast<const std::uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&m_frame, index));
    }

    // Bytes from one row to the next, which can exceed the visible row because of padding.
    int stride(int index) const override { return GST_VIDEO_FRAME_PLANE_STRIDE(&m_frame, index); }

private:
    GstVideoFrame m_frame;
};

} // namespace

std::shared_ptr<const PixelBuffer> pictureOf(GstSample *sample)
{
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstCaps *caps = gst_sample_get_caps(sample);
    GstVideoInfo info;
    if (!buffer || !caps || !gst_video_info_from_caps(&info, caps)) {
        return nullptr;
    }
    const GstVideoFormat format = GST_VIDEO_INFO_FORMAT(&info);
    if (format != GST_VIDEO_FORMAT_NV12 && format != GST_VIDEO_FORMAT_I420) {
        return nullptr;
    }
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
        return nullptr;
    }
    // From here the new object owns the mapping, so the local frame must not be unmapped as well.
    return std::make_shared<GstPixelBuffer>(frame);
}

MediaTime presentationTimeOf(GstSample *sample)
{
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer)) {
        return {};
    }
    // GStreamer counts time in nanoseconds already, so 1.5 seconds becomes 1500000000 over
    // 1000000000.
    return {static_cast<std::int64_t>(GST_BUFFER_PTS(buffer)), nanosecondsTimescale};
}

SoundSample soundOf(GstSample *sample)
{
    SoundSample sound;
    GstCaps *caps = gst_sample_get_caps(sample);
    GstAudioInfo info;
    if (caps && gst_audio_info_from_caps(&info, caps)) {
        std::uint32_t flags = 0;
        if (GST_AUDIO_INFO_IS_FLOAT(&info)) {
            flags |= SoundFormat::isFloat;
        }
        if (GST_AUDIO_INFO_IS_BIG_ENDIAN(&info)) {
            flags |= SoundFormat::isBigEndian;
        }
        if (GST_AUDIO_INFO_LAYOUT(&info) == GST_AUDIO_LAYOUT_NON_INTERLEAVED) {
            flags |= SoundFormat::isNonInterleaved;
        }
        // The width is the storage size of one sample, not its significant bits: 24-bit sound kept
        // in 32-bit words gives 32.
        sound.format = SoundFormat{
            .formatID = SoundFormat::linearPCM,
            .sampleRate = static_cast<double>(GST_AUDIO_INFO_RATE(&info)),
            .channelsPerFrame = static_cast<std::uint32_t>(GST_AUDIO_INFO_CHANNELS(&info)),
            .bitsPerChannel = static_cast<std::uint32_t>(GST_AUDIO_INFO_WIDTH(&info)),
            .formatFlags = flags,
        };
    }
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // The copy has to come before the unmap, after which map.data is no longer valid.
        sound.data = Bytes(map.data, map.data + map.size);
        gst_buffer_unmap(buffer, &map);
    }
    return sound;
}

} // namespace devices
