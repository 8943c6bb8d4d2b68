/*
 * Runs one peer connection on top of a webrtcbin pipeline. Tracks are added while the pipeline is
 * only READY; createOffer sets it playing, and requests to webrtcbin are awaited as coroutines.
 * Webrtcbin's signals are posted to the main thread, where the flags for closed, refused and
 * verified decide what the observer hears. Once a remote description is accepted the peer check
 * watches the handshake: success releases the data channels and allows media, failure reports a
 * failed connection and stops everything. Both that and close end in stop.
 */
#include "GstPeerConnection.h"

#include "core/MainThread.h"
#include "platform/rtc/GstBusLog.h"
#include "platform/rtc/GstIceStates.h"
#include "platform/rtc/GstPacketProbes.h"
#include "platform/rtc/GstPromiseCall.h"
#include "platform/rtc/GstStatsReader.h"
#include "platform/rtc/GstWebrtcbinConfiguration.h"
#include "platform/rtc/RtcLog.h"

namespace rtc {

namespace {

using ConnectionContext = SignalContext<GstPeerConnection>;
using namespace std::chrono_literals;

// The limits are tested only on these ticks, so a silence that passes its limit just after one
// tick is noticed up to 500 ms later.
constexpr auto livenessCheckInterval = 500ms;

std::chrono::nanoseconds monotonicNow()
{
    // The packet probes stamp their times from the same clock, so the two can be compared.
    return std::chrono::microseconds(g_get_monotonic_time());
}

} // namespace

std::shared_ptr<GstPeerConnection> GstPeerConnection::create(const Configuration &configuration,
                                                             PeerConnectionObserver *observer,
                                                             Shared shared)
{
    auto connection = std::make_shared<GstPeerConnection>(Passkey{}, observer);
    // Kept out of the constructor because the handlers need weak_from_this, which works only once
    // a shared_ptr owns the object.
    connection->build(configuration, std::move(shared));
    return connection;
}

GstPeerConnection::GstPeerConnection(Passkey, PeerConnectionObserver *observer)
    : m_observer(observer)
    , m_liveness(LivenessWatch::Limits{})
    , m_packets(std::make_shared<PacketClock>())
{}

GstPeerConnection::~GstPeerConnection()
{
    close();
}

void GstPeerConnection::build(const Configuration &configuration, Shared shared)
{
    m_pipeline = adopt(gst_pipeline_new(nullptr));
    m_webrtcbin = makeElement("webrtcbin", "webrtc");
    // The bin owns the element from here on; m_webrtcbin is a plain pointer that is valid as long
    // as m_pipeline is.
    gst_bin_add(GST_BIN(m_pipeline.get()), m_webrtcbin);
    configureWebrtcbin(m_webrtcbin, configuration);
    m_media = std::make_unique<GstSendingMedia>(GST_BIN(m_pipeline.get()),
                                                m_webrtcbin,
                                                std::move(shared));

    const std::weak_ptr<GstPeerConnection> self = weak_from_this();
    m_signals.add(m_webrtcbin,
                  connectWeakly(m_webrtcbin,
                                "notify::ice-connection-state",
                                G_CALLBACK(onIceConnectionState),
                                self));
    m_signals.add(m_webrtcbin,
                  connectWeakly(m_webrtcbin,
                                "notify::ice-gathering-state",
                                G_CALLBACK(onIceGatheringState),
                                self));
    m_signals.add(m_webrtcbin,
                  connectWeakly(m_webrtcbin, "on-ice-candidate", G_CALLBACK(onIceCandidate), self));
    // Connected before the pipeline changes state, because the signal behind it tells only of
    // elements added afterwards.
    probePackets(m_pipeline.get(), m_packets, m_signals);
    ReceivedTexts::watch(m_pipeline.get(), m_receivedTexts, m_signals);
    logBus(m_pipeline.get());
    // The callbacks hold the connection weakly: it owns the check, so a strong reference would
    // form a cycle and neither would be destroyed.
    m_peerCheck = DtlsPeerCheck::create({[self] {
                                             if (auto connection = self.lock()) {
                                                 connection->peerVerified();
                                             }
                                         },
                                         [self](const std::string &why) {
                                             if (auto connection = self.lock()) {
                                                 connection->refuseThePeer(why);
                                             }
                                         }});

    // Only READY for now, which leaves time to add tracks; play goes on to PLAYING.
    if (gst_element_set_state(m_pipeline.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        throw Error("the connection's pipeline does not start");
    }
    m_livenessTimer.setInterval(livenessCheckInterval);
    // Capturing this is enough, as the timer is a member and ends with the connection.
    QObject::connect(&m_livenessTimer, &QTimer::timeout, [this] { checkLiveness(); });
}

void GstPeerConnection::play()
{
    if (m_playing) {
        return;
    }
    m_playing = true;
    gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING);
    m_livenessTimer.start();
}

std::shared_ptr<RtpSender> GstPeerConnection::addTrack(std::shared_ptr<VideoTrack> track,
                                                       std::vector<std::string> streamIds)
{
    // Only this layer's own tracks have a source that can feed a branch; others are refused with
    // null.
    const auto ours = std::dynamic_pointer_cast<GstVideoTrack>(track);
    if (!ours) {
        return nullptr;
    }
    return addSendingBranch(ours->id(), streamIds, [&](const std::string &streamId) {
        return m_media->addVideo(*ours, streamId);
    });
}

std::shared_ptr<RtpSender> GstPeerConnection::addTrack(std::shared_ptr<AudioTrack> track,
                                                       std::vector<std::string> streamIds)
{
    const auto ours = std::dynamic_pointer_cast<GstAudioTrack>(track);
    if (!ours || m_media->hasAudio()) {
        return nullptr; // one device feeds one audio track
    }
    return addSendingBranch(ours->id(), streamIds, [&](const std::string &streamId) {
        return m_media->addAudio(*ours, streamId);
    });
}

// Tracks join before the offer; the first stream id names the track's stream.
std::shared_ptr<RtpSender> GstPeerConnection::addSendingBranch(
    const std::string &trackId,
    const std::vector<std::string> &streamIds,
    const std::function<std::shared_ptr<RtpSender>(const std::string &streamId)> &addBranch)
{
    // The first offer sets m_playing, and from then on tracks are refused.
    if (m_closed || m_playing) {
        return nullptr;
    }
    const std::string streamId = streamIds.empty() ? std::string() : streamIds.front();
    std::shared_ptr<RtpSender> sender;
    try {
        sender = addBranch(streamId);
    } catch (const Error &error) {
        qCWarning(lcRtc, "the track %s was refused: %s", trackId.c_str(), error.what());
        return nullptr;
    }
    // Recorded only once the branch stands, so a refused track is not named in the local
    // description.
    m_trackNames.push_back({streamId, trackId});
    return sender;
}

void GstPeerConnection::startMedia()
{
    m_mediaStarted = true;
    sendMediaWhenAllowed();
}

// Media leaves only for a peer that proved its certificate, and only once the owner started it:
// frames reach the encoders and the device records from then on.
void GstPeerConnection::sendMediaWhenAllowed()
{
    if (m_closed || m_peerRefused || !m_peerVerified || !m_mediaStarted || m_sendingMedia) {
        return;
    }
    // The peer's proof and the owner's start may come in either order. Both paths call this
    // method, the later one gets past the test, and this flag keeps media from being started
    // twice.
    m_sendingMedia = true;
    m_media->start();
}

std::shared_ptr<DataChannel> GstPeerConnection::createDataChannel(const std::string &label,
                                                                  const DataChannelInit &init)
{
    if (m_closed) {
        return nullptr;
    }
    auto channel = GstDataChannel::create(m_webrtcbin, label, init, m_receivedTexts);
    if (!channel) {
        return nullptr;
    }
    m_channels.push_back(channel);
    // peerVerified releases only the channels listed when it runs. One created later has to be
    // released here, or its events would be held for good.
    if (m_peerVerified) {
        channel->release();
    }
    return channel;
}

QCoro::Task<DescriptionReply> GstPeerConnection::ask(const char *signal,
                                                     GstWebRTCSessionDescription *description)
{
    if (m_closed) {
        co_return DescriptionReply{std::nullopt, "the connection is closed"};
    }
    // Made outside the co_await: GCC 12 mishandles temporaries with destructors inside one.
    QCoro::Task<DescriptionReply> asked =
        askWebrtcbin<DescriptionReply>(m_webrtcbin,
                                       signal,
                                       description,
                                       &readDescriptionReply,
                                       DescriptionReply{std::nullopt, "the connection was closed"},
                                       m_pending,
                                       weak_from_this());
    co_return co_await asked;
}

QCoro::Task<std::optional<SessionDescription>> GstPeerConnection::createOffer()
{
    // Has to come before the request, which is put to the running pipeline; calling it again for a
    // later offer does nothing.
    play();
    const DescriptionReply reply = co_await ask("create-offer", nullptr);
    if (reply.error) {
        throw Error(*reply.error);
    }
    // Neither an error nor a description: the caller gets an empty result instead of an exception.
    if (!reply.sdp) {
        co_return std::nullopt;
    }
    co_return SessionDescription{SdpType::offer, *reply.sdp};
}

QCoro::Task<> GstPeerConnection::setLocalDescription(SessionDescription description)
{
    // Held in the coroutine's frame, so the pointer given to ask stays valid until the reply is
    // in.
    const GstSessionDescriptionPtr local = toGstDescription(description);
    const DescriptionReply reply = co_await ask("set-local-description", local.get());
    if (reply.error) {
        throw Error(*reply.error);
    }
}

QCoro::Task<> GstPeerConnection::setRemoteDescription(SessionDescription description)
{
    const GstSessionDescriptionPtr remote = toGstDescription(description);
    // Taken before the wait, because the connection may be destroyed during it and this must not
    // be used afterwards.
    const std::weak_ptr<GstPeerConnection> self = weak_from_this();
    const DescriptionReply reply = co_await ask("set-remote-description", remote.get());
    if (reply.error) {
        throw Error(*reply.error);
    }
    // The check starts only after webrtcbin has accepted the description, and not for a connection
    // that was closed during the wait.
    if (auto connection = self.lock(); connection && !connection->m_closed) {
        connection->m_peerCheck->watch(connection->m_webrtcbin, description.sdp);
    }
}

std::optional<SessionDescription> GstPeerConnection::localDescription() const
{
    std::optional<SessionDescription> local = localDescriptionOf(m_webrtcbin);
    if (local) {
        // Names are added to the copy that is returned; webrtcbin's own description stays as it
        // was.
        local->sdp = nameTracks(local->sdp, m_trackNames);
    }
    return local;
}

QCoro::Task<StatsReport> GstPeerConnection::getStats()
{
    if (m_closed) {
        co_return StatsReport{};
    }
    const std::weak_ptr<GstPeerConnection> self = weak_from_this();
    // Made outside the co_await: GCC 12 mishandles temporaries with destructors inside one.
    QCoro::Task<std::vector<RawStatsEntry>> asked =
        askWebrtcbin<std::vector<RawStatsEntry>>(m_webrtcbin,
                                                 "get-stats",
                                                 nullptr,
                                                 &readStatsReply,
                                                 {},
                                                 m_pending,
                                                 self);
    const std::vector<RawStatsEntry> raw = co_await asked;
    // The sender's own figures are read when the report is in, so both describe the same moment.
    VideoSenderFigures video;
    // If the connection went away during the wait, the figures keep their defaults and the report
    // is still translated.
    if (auto connection = self.lock()) {
        video = connection->m_media->videoFigures();
    }
    co_return translateStats(raw, video);
}

void GstPeerConnection::addIceCandidate(const IceCandidate &candidate,
                                        std::function<void(std::optional<std::string>)> done)
{
    std::string text = candidate.sdp;
    // Candidates may come as whole SDP lines: "a=candidate:1 ..." becomes "candidate:1 ...", the
    // form tested and passed on below.
    if (text.starts_with("a=")) {
        text.erase(0, 2);
    }
    // Stays empty when the candidate was handed to webrtcbin, which says nothing about whether it
    // will lead to a connection.
    std::optional<std::string> refusal;
    if (m_closed) {
        refusal = "the connection is closed";
    } else if (!looksLikeIceCandidate(text) || candidate.mlineIndex < 0) {
        // A negative index is caught here because the cast to guint below would turn -1 into
        // 4294967295.
        refusal = "the candidate cannot be read";
    } else {
        g_signal_emit_by_name(m_webrtcbin,
                              "add-ice-candidate",
                              static_cast<guint>(candidate.mlineIndex),
                              text.c_str());
    }
    if (done) {
        // Posted even when the outcome is known, so the callback does not run inside this call. It
        // does not refer to the connection and so runs after its end too.
        postToMain([done = std::move(done), refusal] { done(refusal); });
    }
}

void GstPeerConnection::close()
{
    if (m_closed) {
        return;
    }
    // Set before stop, so anything that still arrives while the parts are taken down is not
    // reported.
    m_closed = true;
    stop();
}

// Signals go first, so that taking down the channels, media and pipeline raises no new events
// here. A refused peer brings this call once and the later close brings it again, so each step has
// to bear repeating.
void GstPeerConnection::stop()
{
    m_livenessTimer.stop();
    m_signals.disconnectAll();
    for (const auto &channel : m_channels) {
        channel->shutDown();
    }
    // The parts below may still be null when build threw before making them and the destructor
    // came here.
    if (m_media) {
        m_media->stop();
    }
    if (m_peerCheck) {
        m_peerCheck->stop();
    }
    if (m_pipeline) {
        gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
        stopLoggingBus(m_pipeline.get());
    }
    // Requests still waiting for webrtcbin are given up last, when the pipeline is already down.
    m_pending.abandonAll();
}

// Only a peer that proved to hold the certificate of its answer gets the channel reported open.
void GstPeerConnection::peerVerified()
{
    // A refusal is final: a proof that arrives after it changes nothing.
    if (m_closed || m_peerRefused) {
        return;
    }
    m_peerVerified = true;
    for (const auto &channel : m_channels) {
        channel->release();
    }
    sendMediaWhenAllowed();
}

void GstPeerConnection::refuseThePeer(const std::string &why)
{
    qCWarning(lcRtc, "connection refused: %s", why.c_str());
    // Reported before the flag is set, because report stays silent once the peer is refused.
    report(IceConnectionState::failed);
    m_peerRefused = true;
    stop();
}

void GstPeerConnection::report(std::optional<IceConnectionState> state)
{
    // An empty state means that the liveness watch has nothing new to tell.
    if (state && !m_closed && !m_peerRefused && m_observer) {
        m_observer->onIceConnectionChange(*state);
    }
}

void GstPeerConnection::agentStateChanged(IceConnectionState state)
{
    // Webrtcbin's state is not passed on directly. The watch sees it first and decides what, if
    // anything, the observer is told.
    report(m_liveness.agentStateChanged(state, monotonicNow()));
}

void GstPeerConnection::checkLiveness()
{
    // Sets the present time against the time since which sent media has gone unanswered, so a
    // silent peer can be noticed without a change of state from webrtcbin.
    report(m_liveness.tick(monotonicNow(), m_packets->unansweredSince()));
}

void GstPeerConnection::gatheringChanged(IceGatheringState state)
{
    if (!m_closed && !m_peerRefused && m_observer) {
        m_observer->onIceGatheringChange(state);
    }
}

void GstPeerConnection::candidateFound(IceCandidate candidate)
{
    if (!m_closed && !m_peerRefused && m_observer) {
        m_observer->onIceCandidate(candidate);
    }
}

// The handlers below run on webrtcbin's threads: they read what they need there and hand it to
// the main thread, holding the connection weakly.

void GstPeerConnection::onIceConnectionState(GstElement *webrtcbin, GParamSpec *, gpointer data)
{
    postToMain(static_cast<ConnectionContext *>(data)->owner,
               [state = iceConnectionState(webrtcbin)](GstPeerConnection &connection) {
                   connection.agentStateChanged(state);
               });
}

void GstPeerConnection::onIceGatheringState(GstElement *webrtcbin, GParamSpec *, gpointer data)
{
    postToMain(static_cast<ConnectionContext *>(data)->owner,
               [state = iceGatheringState(webrtcbin)](GstPeerConnection &connection) {
                   connection.gatheringChanged(state);
               });
}

void GstPeerConnection::onIceCandidate(GstElement *, guint mline, gchar *candidate, gpointer data)
{
    // The string belongs to the signal and is copied before the handler returns; a null one
    // becomes an empty candidate.
    IceCandidate found{candidate ? candidate : "", static_cast<int>(mline), std::nullopt};
    postToMain(static_cast<ConnectionContext *>(data)->owner,
               [found = std::move(found)](GstPeerConnection &connection) {
                   connection.candidateFound(found);
               });
}

} // namespace rtc
