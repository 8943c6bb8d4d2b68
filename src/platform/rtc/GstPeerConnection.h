#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QTimer>

#include "core/PendingWaits.h"
#include "platform/rtc/DtlsPeerCheck.h"
#include "platform/rtc/GstDataChannel.h"
#include "platform/rtc/GstSendingMedia.h"
#include "platform/rtc/GstSessionDescriptions.h"
#include "platform/rtc/GstSupport.h"
#include "platform/rtc/LivenessWatch.h"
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
    // What the factory shares with each of its connections, for the media they send.
    using Shared = GstSendingMedia::Shared;

    static std::shared_ptr<GstPeerConnection>
    create(const Configuration &configuration, PeerConnectionObserver *observer, Shared shared);
    GstPeerConnection(Passkey, PeerConnectionObserver *observer);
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
    void build(const Configuration &configuration, Shared shared);
    std::shared_ptr<RtpSender> addSendingBranch(
        const std::string &trackId,
        const std::vector<std::string> &streamIds,
        const std::function<std::shared_ptr<RtpSender>(const std::string &streamId)> &addBranch);
    void sendMediaWhenAllowed();
    void play();
    QCoro::Task<DescriptionReply> ask(const char *signal, GstWebRTCSessionDescription *description);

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
    GObjectPtr<GstElement> m_pipeline;
    GstElement *m_webrtcbin = nullptr; // owned by the pipeline
    SignalConnections m_signals;
    bool m_playing = false;
    bool m_closed = false;
    std::vector<TrackName> m_trackNames;
    std::vector<std::shared_ptr<GstDataChannel>> m_channels;
    std::unique_ptr<GstSendingMedia> m_media; // made with the pipeline
    bool m_mediaStarted = false;
    bool m_sendingMedia = false;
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
