#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/rtc/AudioDevice.h"
#include "platform/rtc/GstAudioBranch.h"
#include "platform/rtc/GstVideoBranch.h"
#include "platform/rtc/MediaTracks.h"

namespace rtc {

// Hands frames to the video branch it is attached to; until then, and after, they are dropped.
class GstVideoSource final : public VideoSource
{
public:
    void adaptOutputFormat(int width, int height, int framesPerSecond) override;
    void onFrame(const VideoFrame &frame) override;

    VideoFormat format() const;
    void attach(std::shared_ptr<GstVideoBranch> branch); // null detaches

private:
    mutable std::mutex m_mutex;
    VideoFormat m_format;
    std::shared_ptr<GstVideoBranch> m_branch;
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

// The sender of one track: its parameters live in its branch.
template<class Branch>
class GstRtpSender final : public RtpSender
{
public:
    GstRtpSender(std::string trackId, std::shared_ptr<Branch> branch)
        : m_trackId(std::move(trackId))
        , m_branch(std::move(branch))
    {}

    std::string trackId() const override { return m_trackId; }

    RtpParameters parameters() const override { return m_branch->parameters(); }

    bool setParameters(const RtpParameters &parameters) override
    {
        return m_branch->setParameters(parameters);
    }

private:
    std::string m_trackId;
    std::shared_ptr<Branch> m_branch;
};

// The layer's side of a custom audio device: what it records goes to the audio branch of the
// connection that sends now, if any.
class AudioRouter final : public AudioDeviceDelegate
{
public:
    std::int32_t deliverRecordedData(const AudioTimeStamp &timeStamp,
                                     std::uint32_t frameCount,
                                     const AudioBufferList &buffers) override;
    void route(std::shared_ptr<GstAudioBranch> branch);
    // Stops routing to `branch`, if it is the one routed to.
    void unroute(const GstAudioBranch *branch);

private:
    std::mutex m_mutex;
    std::shared_ptr<GstAudioBranch> m_branch;
};

} // namespace rtc
