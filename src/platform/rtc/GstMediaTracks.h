#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/rtc/GstSupport.h"
#include "platform/rtc/MediaTracks.h"

namespace rtc {

struct VideoFormat
{
    int width = 1280;
    int height = 720;
    int framesPerSecond = 30;
};

// Hands frames to the input of the video branch it is attached to; until then they are dropped.
class GstVideoSource final : public VideoSource
{
public:
    void adaptOutputFormat(int width, int height, int framesPerSecond) override;
    void onFrame(const VideoFrame &frame) override;

    VideoFormat format() const;
    // The branch's appsrc; null detaches.
    void attach(GstElement *input);

private:
    mutable std::mutex m_mutex;
    VideoFormat m_format;
    GObjectPtr<GstElement> m_input;
    // What the input was last told it gets.
    int m_inputWidth = 0;
    int m_inputHeight = 0;
    PixelBuffer::Format m_inputFormat = PixelBuffer::Format::i420;
};

class GstAudioSource final : public AudioSource
{};

template<class Interface, class Source>
class GstTrack final : public Interface
{
public:
    GstTrack(std::shared_ptr<Source> source, std::string id)
        : m_source(std::move(source))
        , m_id(std::move(id))
    {}

    std::string id() const override { return m_id; }

    const std::shared_ptr<Source> &source() const { return m_source; }

private:
    std::shared_ptr<Source> m_source;
    std::string m_id;
};

using GstVideoTrack = GstTrack<VideoTrack, GstVideoSource>;
using GstAudioTrack = GstTrack<AudioTrack, GstAudioSource>;

class GstRtpSender final : public RtpSender
{
public:
    explicit GstRtpSender(std::string trackId)
        : m_trackId(std::move(trackId))
    {}

    std::string trackId() const override { return m_trackId; }

private:
    std::string m_trackId;
};

} // namespace rtc
