#include "GstVideoBranch.h"

#include <algorithm>
#include <array>

#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

#include "Nv12ToI420.h"
#include "PlayoutDelayExtension.h"

namespace rtc {

namespace {

using PixelBufferRef = std::shared_ptr<const PixelBuffer>;

constexpr std::int64_t defaultBitrateBps = 8'000'000;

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

// An I420 picture as it is, without a copy.
GstBuffer *wrapPicture(const PixelBufferRef &picture)
{
    constexpr int planes = 3;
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
                                   GST_VIDEO_FORMAT_I420,
                                   static_cast<guint>(picture->width()),
                                   static_cast<guint>(picture->height()),
                                   static_cast<guint>(planes),
                                   offsets.data(),
                                   strides.data());
    return buffer;
}

// The picture's producer counts it as worked on until the encoder has let go of this buffer (or
// the buffer was dropped on the way), so that it reads no picture that would only wait.
void holdClaim(GstBuffer *buffer, std::shared_ptr<const void> claim)
{
    if (!claim) {
        return;
    }
    static const GQuark key = g_quark_from_static_string("pendrowel-picture-claim");
    using Claim = std::shared_ptr<const void>;
    gst_mini_object_set_qdata(GST_MINI_OBJECT(buffer),
                              key,
                              new Claim(std::move(claim)),
                              [](gpointer held) { delete static_cast<Claim *>(held); });
}

GstCapsPtr rawCaps(const char *format, PictureSize size, int framesPerSecond)
{
    return GstCapsPtr(gst_caps_new_simple("video/x-raw",
                                          "format",
                                          G_TYPE_STRING,
                                          format,
                                          "width",
                                          G_TYPE_INT,
                                          size.width,
                                          "height",
                                          G_TYPE_INT,
                                          size.height,
                                          "framerate",
                                          GST_TYPE_FRACTION,
                                          framesPerSecond,
                                          1,
                                          nullptr));
}

GObjectPtr<GstElement> child(GstElement *bin, const char *name)
{
    GObjectPtr<GstElement> found(gst_bin_get_by_name(GST_BIN(bin), name));
    if (!found) {
        throw Error(std::string("the video branch has no ") + name);
    }
    return found;
}

} // namespace

GstVideoBranch::GstVideoBranch(GstBin *pipeline,
                               GstPad *sink,
                               const VideoCodec &codec,
                               VideoFormat bound)
    : m_codec(codec)
    , m_framesEncoded(std::make_shared<std::atomic<std::uint64_t>>(0))
    , m_bound(bound)
    , m_parameters{{Encoding{}}, DegradationPreference::balanced}
{
    m_outputSize = fitOutput({}, {bound.width, bound.height}, 1.0);
    m_outputRate = std::max(1, bound.framesPerSecond);
    GstElement *branch = addBranch(pipeline, videoBranchDescription(codec, bound), sink);
    m_input = child(branch, "video-in");
    m_rate = child(branch, "rate");
    m_size = child(branch, "size");
    m_encoder = child(branch, "encoder");
    // The description offers the playout delay; the payloader writes it into every packet.
    const GObjectPtr<GstElement> payloader = child(branch, "pay");
    const GObjectPtr<GstRTPHeaderExtension> playoutDelay(makePlayoutDelayExtension());
    g_signal_emit_by_name(payloader.get(), "add-extension", playoutDelay.get());

    // The appsrc starts with the output format: it has to announce some picture before the first
    // frame says what it brings.
    const GstCapsPtr start = rawCaps("I420", m_outputSize, m_outputRate);
    g_object_set(m_input.get(), "caps", start.get(), nullptr);
    g_object_set(m_rate.get(), "max-rate", m_outputRate, nullptr);
    g_object_set(m_size.get(), "caps", start.get(), nullptr);
    applyEncoderSettings();

    // Every buffer the encoder hands on is one encoded picture.
    const GObjectPtr<GstPad> encoded(gst_element_get_static_pad(m_encoder.get(), "src"));
    gst_pad_add_probe(
        encoded.get(),
        GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *, gpointer counter) {
            static_cast<std::shared_ptr<std::atomic<std::uint64_t>> *>(counter)->get()->fetch_add(
                1);
            return GST_PAD_PROBE_OK;
        },
        new std::shared_ptr<std::atomic<std::uint64_t>>(m_framesEncoded),
        [](gpointer counter) {
            delete static_cast<std::shared_ptr<std::atomic<std::uint64_t>> *>(counter);
        });
}

void GstVideoBranch::push(const VideoFrame &frame)
{
    const PixelBufferRef &picture = frame.buffer;
    if (!picture || picture->width() <= 0 || picture->height() <= 0) {
        return;
    }
    const GObjectPtr<GstClock> clock(gst_element_get_clock(m_input.get()));
    if (!clock) {
        return; // not playing yet: nothing would take it
    }
    // The copy, the costly part, is made before the lock; an NV12 picture goes back to its
    // producer at once.
    GstBuffer *buffer = picture->format() == PixelBuffer::Format::nv12 ? nv12ToI420(*picture)
                                                                       : wrapPicture(picture);
    if (!buffer) {
        return;
    }
    holdClaim(buffer, picture->claim());
    std::lock_guard lock(m_mutex);
    applyInputCaps(*picture);
    // Stamped here, under the lock, so the times reaching the encoder only ever increase, from
    // whichever thread the frames come.
    const GstClockTime now =
        gst_clock_get_time(clock.get()) - gst_element_get_base_time(m_input.get());
    const GstClockTime timestamp =
        GST_CLOCK_TIME_IS_VALID(m_lastTimestamp) ? std::max(now, m_lastTimestamp + 1) : now;
    m_lastTimestamp = timestamp;
    GST_BUFFER_PTS(buffer) = timestamp;
    gst_app_src_push_buffer(GST_APP_SRC(m_input.get()), buffer);
}

// Every picture reaches the branch as I420; only its size can change.
void GstVideoBranch::applyInputCaps(const PixelBuffer &picture)
{
    const PictureSize size{picture.width(), picture.height()};
    if (size == m_inputSize) {
        return;
    }
    m_inputSize = size;
    const GstCapsPtr caps = rawCaps("I420", size, m_bound.framesPerSecond);
    gst_app_src_set_caps(GST_APP_SRC(m_input.get()), caps.get());
    applyOutputCaps();
}

void GstVideoBranch::setBound(VideoFormat bound)
{
    std::lock_guard lock(m_mutex);
    m_bound = bound;
    applyOutputCaps();
}

// A new size or rate reaches the encoder as new caps; the receiver follows without a new offer.
void GstVideoBranch::applyOutputCaps()
{
    const Encoding &encoding = m_parameters.encodings.front();
    const PictureSize output = fitOutput(m_inputSize,
                                         {m_bound.width, m_bound.height},
                                         encoding.scaleResolutionDownBy.value_or(1.0));
    const int rate = std::max(
        1,
        std::min(m_bound.framesPerSecond, encoding.maxFramerate.value_or(m_bound.framesPerSecond)));
    if (output == m_outputSize && rate == m_outputRate) {
        return;
    }
    m_outputSize = output;
    m_outputRate = rate;
    g_object_set(m_rate.get(), "max-rate", rate, nullptr);
    const GstCapsPtr caps = rawCaps("I420", output, rate);
    g_object_set(m_size.get(), "caps", caps.get(), nullptr);
}

// Webrtcbin has no sender parameters: the bitrate goes to the encoder, and the degradation
// preference decides whether the encoder may drop frames to keep its quality.
void GstVideoBranch::applyEncoderSettings()
{
    const std::int64_t bitrate =
        m_parameters.encodings.front().maxBitrateBps.value_or(defaultBitrateBps);
    const std::string encoder = m_codec.encoder;
    if (encoder == "x264enc") {
        g_object_set(m_encoder.get(),
                     "bitrate",
                     static_cast<guint>(std::max<std::int64_t>(1, bitrate / 1000)),
                     nullptr);
        return;
    }
    if (encoder == "openh264enc") {
        g_object_set(m_encoder.get(), "bitrate", static_cast<guint>(bitrate), nullptr);
        return;
    }
    int dropThreshold = 0;
    switch (m_parameters.degradationPreference) {
    case DegradationPreference::maintainResolution:
        dropThreshold = 30;
        break;
    case DegradationPreference::balanced:
        dropThreshold = 15;
        break;
    case DegradationPreference::maintainFramerate:
        dropThreshold = 0;
        break;
    }
    g_object_set(m_encoder.get(),
                 "target-bitrate",
                 static_cast<gint>(std::clamp<std::int64_t>(bitrate, 1, G_MAXINT)),
                 "dropframe-threshold",
                 dropThreshold,
                 nullptr);
}

RtpParameters GstVideoBranch::parameters() const
{
    std::lock_guard lock(m_mutex);
    return m_parameters;
}

bool GstVideoBranch::setParameters(const RtpParameters &parameters)
{
    if (parameters.encodings.size() != 1) {
        return false;
    }
    const Encoding &encoding = parameters.encodings.front();
    if ((encoding.scaleResolutionDownBy && *encoding.scaleResolutionDownBy < 1.0)
        || (encoding.maxFramerate && *encoding.maxFramerate < 1)
        || (encoding.maxBitrateBps && *encoding.maxBitrateBps < 1)) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_parameters = parameters;
    applyEncoderSettings();
    applyOutputCaps();
    return true;
}

PictureSize GstVideoBranch::outputSize() const
{
    std::lock_guard lock(m_mutex);
    return m_outputSize;
}

std::string GstVideoBranch::encoderName() const
{
    return m_codec.encoder;
}

} // namespace rtc
