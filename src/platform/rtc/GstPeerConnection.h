#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QTimer>

#include "core/PendingWaits.h"
#include "platform/rtc/DtlsPeerCheck.h"
#include "platform/rtc/GstDataChannel.h"
#include "platform/rtc/GstMediaTracks.h"
#include "platform/rtc/GstSupport.h"
#include "platform/rtc/LivenessWatch.h"
#include "platform/rtc/MediaBranches.h"
#include "platform/rtc/PeerConnection.h"
#include "platform/rtc/SdpText.h"
#include "platform/rtc/SignalContext.h"

namespace rtc {

// A peer connection on one GStreamer pipeline around webrtcbin. Lives on the main thread; the
// handlers of webrtcbin's signals hand their news to it there.
class GstPeerConnection final : public PeerConnection,
                                public std::enable_shared_from_this<GstPeerConnection>
{
    struct Passkey
    {};

public:
    // What the factory shares with each of its connections.
    struct Shared
    {
        VideoCodec videoCodec;
        std::shared_ptr<AudioDevice> audioDevice; // may be null
        std::shared_ptr<AudioRouter> audioRouter;
    };

    static std::shared_ptr<GstPeerConnection>
    create(const Configuration &configuration, PeerConnectionObserver *observer, Shared shared);
    GstPeerConnection(Passkey, PeerConnectionObserver *observer, Shared shared);
    ~GstPeerConnection() override;

    std::shared_ptr<RtpSender> addTrack(std::shared_ptr<VideoTrack> track,
                                        std::vector<std::string> streamIds) override;
    std::shared_ptr<RtpSender> addTrack(std::shared_ptr<AudioTrack> track,
                                        std::vector<std::string> streamIds) override;
    std::shared_ptr<DataChannel> createDataChannel(const std::string &label,
                                                   const DataChannelInit &init) override;
    QCoro::Task<std::optional<SessionDescription>> createOffer() override;
    QCoro::Task<> setLocalDescription(SessionDescription description) override;
    QCoro::Task<> setRemoteDescription(SessionDescription description) override;
    std::optional<SessionDescription> localDescription() const override;
    QCoro::Task<StatsReport> getStats() override;
    void addIceCandidate(const IceCandidate &candidate,
                         std::function<void(std::optional<std::string>)> done) override;
    void close() override;
    void startMedia() override;

    // Waits still outstanding: statistics requests and description changes not yet answered.
    std::size_t pendingWaits() const { return m_pending.size(); }

private:
    // What a promise of webrtcbin answers: the description's text, or an error text.
    struct Reply
    {
        std::optional<std::string> sdp;
        std::optional<std::string> error;
    };

    void build(const Configuration &configuration);
    std::shared_ptr<RtpSender> addSendingBranch(
        const std::string &trackId,
        const std::vector<std::string> &streamIds,
        const std::function<std::shared_ptr<RtpSender>(const std::string &streamId)> &addBranch);
    template<class Branch, class... Arguments>
    std::shared_ptr<Branch>
    makeSendingBranch(const std::string &streamId, bool nack, Arguments &&...arguments);
    void sendMediaWhenAllowed();
    void play();
    QCoro::Task<Reply> ask(const char *signal, GstWebRTCSessionDescription *description);

    // Main-thread continuations of webrtcbin's news.
    void agentStateChanged(IceConnectionState state);
    void gatheringChanged(IceGatheringState state);
    void candidateFound(IceCandidate candidate);
    void peerVerified();
    void checkLiveness();
    void report(std::optional<IceConnectionState> state);
    void refuseThePeer(const std::string &why);
    void stop();

    static void onIceConnectionState(GstElement *webrtcbin, GParamSpec *, gpointer data);
    static void onIceGatheringState(GstElement *webrtcbin, GParamSpec *, gpointer data);
    static void onIceCandidate(GstElement *, guint mline, gchar *candidate, gpointer data);

    PeerConnectionObserver *m_observer;
    Shared m_shared;
    GObjectPtr<GstElement> m_pipeline;
    GstElement *m_webrtcbin = nullptr; // owned by the pipeline
    SignalConnections m_signals;
    bool m_playing = false;
    bool m_closed = false;
    std::vector<TrackName> m_trackNames;
    std::vector<std::shared_ptr<GstDataChannel>> m_channels;
    // Sources and the branches they feed once media may leave.
    std::vector<std::pair<std::shared_ptr<GstVideoSource>, std::shared_ptr<GstVideoBranch>>>
        m_videoFeeds;
    std::shared_ptr<GstVideoBranch> m_videoBranch; // the first, whose figures the report gives
    std::shared_ptr<GstAudioBranch> m_audioBranch;
    bool m_mediaStarted = false;
    bool m_sendingMedia = false;
    bool m_recording = false;
    PendingWaits m_pending; // ends the waits that close() cuts short

    // The peer's certificate against the fingerprint of its description.
    std::shared_ptr<DtlsPeerCheck> m_peerCheck;
    bool m_peerVerified = false;
    bool m_peerRefused = false;

    LivenessWatch m_liveness;
    std::shared_ptr<PacketClock> m_packets; // written by the threads that receive and send
    std::shared_ptr<ReceivedTexts> m_receivedTexts = std::make_shared<ReceivedTexts>();
    QTimer m_livenessTimer;
};

} // namespace rtc
