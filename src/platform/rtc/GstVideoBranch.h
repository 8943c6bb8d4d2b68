#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/rtc/GstSupport.h"
#include "platform/rtc/MediaBranches.h"
#include "platform/rtc/MediaTracks.h"
#include "platform/rtc/OutputSize.h"

namespace rtc {

// The sending half of a video track inside one connection's pipeline: frames in, size and rate
// fitted, encoded, payloaded. Frames and format changes come from any thread; the sender's
// parameters from the main thread.
class GstVideoBranch
{
public:
    // Builds the branch into the pipeline with its output linked to `sink` (a webrtcbin pad).
    // Throws Error.
    GstVideoBranch(GstBin *pipeline, GstPad *sink, const VideoCodec &codec, VideoFormat bound);

    void push(const VideoFrame &frame);
    void setBound(VideoFormat bound);
    RtpParameters parameters() const;
    bool setParameters(const RtpParameters &parameters);

    // What the statistics report of the sender.
    std::uint64_t framesEncoded() const { return m_framesEncoded->load(); }

    PictureSize outputSize() const;
    std::string encoderName() const;

private:
    void applyInputCaps(const PixelBuffer &picture);
    void applyOutputCaps();
    void applyEncoderSettings();

    VideoCodec m_codec;
    GObjectPtr<GstElement> m_input; // appsrc
    GObjectPtr<GstElement> m_rate; // videorate
    GObjectPtr<GstElement> m_size; // capsfilter after the scaler
    GObjectPtr<GstElement> m_encoder;
    std::shared_ptr<std::atomic<std::uint64_t>> m_framesEncoded;

    mutable std::mutex m_mutex; // guards what follows
    VideoFormat m_bound;
    RtpParameters m_parameters;
    PictureSize m_inputSize;
    PictureSize m_outputSize;
    int m_outputRate = 0;
    GstClockTime m_lastTimestamp = GST_CLOCK_TIME_NONE;
};

} // namespace rtc
