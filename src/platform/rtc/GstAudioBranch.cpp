#include "GstAudioBranch.h"

#include <algorithm>

#include <gst/app/gstappsrc.h>

#include "platform/rtc/MediaBranches.h"

namespace rtc {

namespace {

// A block that arrives this much after the last one ended starts a new run of sound.
constexpr GstClockTime resyncAfter = 100 * GST_MSECOND;

} // namespace

GstAudioBranch::GstAudioBranch(GstBin *pipeline, GstPad *sink)
    : m_parameters{{Encoding{}}, DegradationPreference::balanced}
{
    GstElement *branch = addBranch(pipeline, audioBranchDescription(), sink);
    m_input.reset(gst_bin_get_by_name(GST_BIN(branch), "audio-in"));
    m_encoder.reset(gst_bin_get_by_name(GST_BIN(branch), "encoder"));
    if (!m_input || !m_encoder) {
        throw Error("the audio branch is incomplete");
    }
}

bool GstAudioBranch::push(const AudioBufferList &block)
{
    const std::uint32_t frames = block.dataByteSize / bytesPerFrame;
    if (!block.data || frames == 0 || block.numberOfChannels != channels) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    const GObjectPtr<GstClock> clock(gst_element_get_clock(m_input.get()));
    if (!clock) {
        return false;
    }
    // Each block is timed by its own bytes: it follows the previous one without a gap, unless the
    // device paused, when it starts again at the present.
    const GstClockTime now =
        gst_clock_get_time(clock.get()) - gst_element_get_base_time(m_input.get());
    if (!GST_CLOCK_TIME_IS_VALID(m_next) || now > m_next + resyncAfter) {
        m_next = now;
    }
    const gsize bytes = static_cast<gsize>(frames) * bytesPerFrame;
    GstBuffer *buffer = gst_buffer_new_memdup(block.data, bytes);
    GST_BUFFER_PTS(buffer) = m_next;
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale_int(frames, GST_SECOND, sampleRate);
    m_next += GST_BUFFER_DURATION(buffer);
    return gst_app_src_push_buffer(GST_APP_SRC(m_input.get()), buffer) == GST_FLOW_OK;
}

RtpParameters GstAudioBranch::parameters() const
{
    std::lock_guard lock(m_mutex);
    return m_parameters;
}

bool GstAudioBranch::setParameters(const RtpParameters &parameters)
{
    if (parameters.encodings.size() != 1) {
        return false;
    }
    const auto bitrate = parameters.encodings.front().maxBitrateBps;
    if (bitrate && *bitrate < 1) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_parameters = parameters;
    if (bitrate) {
        // Opus takes 4 kbit/s to 650 kbit/s.
        g_object_set(m_encoder.get(),
                     "bitrate",
                     static_cast<gint>(std::clamp<std::int64_t>(*bitrate, 4000, 650000)),
                     nullptr);
    }
    return true;
}

} // namespace rtc
