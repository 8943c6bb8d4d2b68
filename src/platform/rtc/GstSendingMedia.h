#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtc/GstMediaTracks.h"
#include "platform/rtc/MediaBranches.h"
#include "platform/rtc/StatsTranslation.h"

namespace rtc {

// The media one connection sends: a branch into webrtcbin for each track, which the track's source
// feeds once the connection lets media leave. Main thread.
class GstSendingMedia
{
public:
    // What the factory shares with the media of each of its connections.
    struct Shared
    {
        VideoCodec videoCodec;
        std::shared_ptr<AudioDevice> audioDevice; // may be null
        std::shared_ptr<AudioRouter> audioRouter;
    };

    // The pipeline owns webrtcbin and outlives this.
    GstSendingMedia(GstBin *pipeline, GstElement *webrtcbin, Shared shared);

    GstSendingMedia(const GstSendingMedia &) = delete;
    GstSendingMedia &operator=(const GstSendingMedia &) = delete;

    // Each adds a branch whose stream is `streamId`; throws Error when it cannot be built.
    std::shared_ptr<RtpSender> addVideo(const GstVideoTrack &track, const std::string &streamId);
    std::shared_ptr<RtpSender> addAudio(const GstAudioTrack &track, const std::string &streamId);

    bool hasAudio() const { return m_audioBranch != nullptr; }

    // Frames reach the encoders and the device records from now on.
    void start();
    // The sources and the device feed this no more.
    void stop();

    // The figures of the first video branch, which the statistics report gives.
    VideoSenderFigures videoFigures() const;

private:
    template<class Branch, class... Arguments>
    std::shared_ptr<Branch>
    makeBranch(const std::string &streamId, bool nack, Arguments &&...arguments);

    GstBin *m_pipeline;
    GstElement *m_webrtcbin;
    Shared m_shared;
    // Sources and the branches they feed once media may leave.
    std::vector<std::pair<std::shared_ptr<GstVideoSource>, std::shared_ptr<GstVideoBranch>>>
        m_videoFeeds;
    std::shared_ptr<GstVideoBranch> m_videoBranch;
    std::shared_ptr<GstAudioBranch> m_audioBranch;
    bool m_recording = false;
};

} // namespace rtc
