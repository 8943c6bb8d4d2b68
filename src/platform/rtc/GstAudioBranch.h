#pragma once

#include <mutex>
#include <string>

#include "platform/rtc/AudioDevice.h"
#include "platform/rtc/GstSupport.h"
#include "platform/rtc/MediaTracks.h"

namespace rtc {

// The sending half of the audio track inside one connection's pipeline: 48 kHz stereo 16-bit
// blocks in, Opus out. Blocks come from the device's thread; the parameters from the main thread.
class GstAudioBranch
{
public:
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;
    static constexpr int bytesPerFrame = channels * 2;

    // Builds the branch into the pipeline with its output linked to `sink` (a webrtcbin pad).
    // Throws Error.
    GstAudioBranch(GstBin *pipeline, GstPad *sink);

    // False when the block cannot be taken (not playing, stopping).
    bool push(const AudioBufferList &block);

    RtpParameters parameters() const;
    bool setParameters(const RtpParameters &parameters);

private:
    GObjectPtr<GstElement> m_input; // appsrc
    GObjectPtr<GstElement> m_encoder;

    mutable std::mutex m_mutex; // guards what follows
    RtpParameters m_parameters;
    GstClockTime m_next = GST_CLOCK_TIME_NONE; // where the next block follows on
};

} // namespace rtc
