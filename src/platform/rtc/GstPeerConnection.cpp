#include "GstPeerConnection.h"

#include <algorithm>

#include "core/Lines.h"
#include "core/MainThread.h"
#include "core/OneShot.h"
#include "core/PendingWaits.h"
#include "platform/rtc/GstBusLog.h"
#include "platform/rtc/GstMediaTracks.h"
#include "platform/rtc/GstPacketProbes.h"
#include "platform/rtc/GstStatsReader.h"
#include "platform/rtc/IceServerUris.h"
#include "platform/rtc/RtcLog.h"

namespace rtc {

namespace {

using ConnectionContext = SignalContext<GstPeerConnection>;
using namespace std::chrono_literals;

constexpr auto livenessCheckInterval = 500ms;

std::chrono::nanoseconds monotonicNow()
{
    return std::chrono::microseconds(g_get_monotonic_time());
}

// Reads a promise's reply on the thread that answered it and hands it on.
struct PromiseReader
{
    std::function<void(std::optional<std::string> sdp, std::optional<std::string> error)> deliver;

    static void onReply(GstPromise *promise, gpointer data)
    {
        const auto &reader = *static_cast<PromiseReader *>(data);
        if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) {
            reader.deliver(std::nullopt, "webrtcbin gave no answer");
            return;
        }
        const GstStructure *reply = gst_promise_get_reply(promise);
        if (reply && gst_structure_has_field(reply, "error")) {
            GError *rawError = nullptr;
            gst_structure_get(reply, "error", G_TYPE_ERROR, &rawError, nullptr);
            const GErrorPtr error(rawError);
            reader.deliver(std::nullopt, error ? error->message : "webrtcbin refused");
            return;
        }
        if (reply && gst_structure_has_field(reply, "offer")) {
            GstWebRTCSessionDescription *raw = nullptr;
            gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &raw, nullptr);
            const GstSessionDescriptionPtr offer(raw);
            reader.deliver(sdpText(offer.get()), std::nullopt);
            return;
        }
        reader.deliver(std::nullopt, std::nullopt);
    }

    static void destroy(gpointer data) { delete static_cast<PromiseReader *>(data); }
};

// "candidate:<foundation> <component> <transport> <priority> <address> <port> typ <type> …"
bool looksLikeCandidate(const std::string &candidate)
{
    std::vector<std::string> fields;
    for (std::string &field : splitOn(candidate, " ")) {
        if (!field.empty()) {
            fields.push_back(std::move(field));
        }
    }
    const auto isNumber = [](const std::string &text) {
        return !text.empty()
            && std::ranges::all_of(text, [](unsigned char c) { return std::isdigit(c); });
    };
    return fields.size() >= 8 && fields[0].starts_with("candidate:") && isNumber(fields[3])
        && isNumber(fields[5]) && fields[6] == "typ";
}

GstSessionDescriptionPtr toGstDescription(const SessionDescription &description)
{
    GstSDPMessage *raw = nullptr;
    gst_sdp_message_new(&raw);
    GstSdpMessagePtr message(raw);
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8 *>(description.sdp.data()),
                                     static_cast<guint>(description.sdp.size()),
                                     message.get())
        != GST_SDP_OK) {
        throw Error("the session description cannot be read");
    }
    const GstWebRTCSDPType type =
        description.type == SdpType::offer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER;
    return GstSessionDescriptionPtr(gst_webrtc_session_description_new(type, message.release()));
}

IceConnectionState toState(GstWebRTCICEConnectionState state)
{
    switch (state) {
    case GST_WEBRTC_ICE_CONNECTION_STATE_CHECKING:
        return IceConnectionState::checking;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED:
        return IceConnectionState::connected;
    case GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED:
        return IceConnectionState::completed;
    case GST_WEBRTC_ICE_CONNECTION_STATE_FAILED:
        return IceConnectionState::failed;
    case GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED:
        return IceConnectionState::disconnected;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CLOSED:
        return IceConnectionState::closed;
    default:
        return IceConnectionState::newState;
    }
}

IceGatheringState toState(GstWebRTCICEGatheringState state)
{
    switch (state) {
    case GST_WEBRTC_ICE_GATHERING_STATE_GATHERING:
        return IceGatheringState::gathering;
    case GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE:
        return IceGatheringState::complete;
    default:
        return IceGatheringState::newState;
    }
}

} // namespace

std::shared_ptr<GstPeerConnection> GstPeerConnection::create(const Configuration &configuration,
                                                             PeerConnectionObserver *observer,
                                                             Shared shared)
{
    auto connection = std::make_shared<GstPeerConnection>(Passkey{}, observer, std::move(shared));
    connection->build(configuration);
    return connection;
}

GstPeerConnection::GstPeerConnection(Passkey, PeerConnectionObserver *observer, Shared shared)
    : m_observer(observer)
    , m_shared(std::move(shared))
    , m_liveness(LivenessWatch::Limits{})
    , m_packets(std::make_shared<PacketClock>())
{}

GstPeerConnection::~GstPeerConnection()
{
    close();
}

void GstPeerConnection::build(const Configuration &configuration)
{
    m_pipeline = adopt(gst_pipeline_new(nullptr));
    m_webrtcbin = makeElement("webrtcbin", "webrtc");
    gst_bin_add(GST_BIN(m_pipeline.get()), m_webrtcbin);
    g_object_set(m_webrtcbin,
                 "bundle-policy",
                 GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE,
                 "ice-transport-policy",
                 configuration.policy == IceTransportPolicy::relay
                     ? GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY
                     : GST_WEBRTC_ICE_TRANSPORT_POLICY_ALL,
                 "latency",
                 0,
                 nullptr);

    const IceServerUris servers = toIceServerUris(configuration.iceServers);
    if (servers.stunServer) {
        g_object_set(m_webrtcbin, "stun-server", servers.stunServer->c_str(), nullptr);
    }
    for (const std::string &turn : servers.turnServers) {
        gboolean added = FALSE;
        g_signal_emit_by_name(m_webrtcbin, "add-turn-server", turn.c_str(), &added);
        if (!added) {
            qCWarning(lcRtc, "a TURN server was refused"); // the URI holds credentials: not logged
        }
    }
    const auto ice = objectProperty<GstWebRTCICE>(m_webrtcbin, "ice-agent");
    for (const std::string &address : configuration.extraLocalAddresses) {
        gboolean added = FALSE;
        g_signal_emit_by_name(ice.get(), "add-local-ip-address", address.c_str(), &added);
        if (!added) {
            qCWarning(lcRtc, "ICE refused the local address %s", address.c_str());
        }
    }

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
    probePackets(m_pipeline.get(), m_packets, m_signals);
    ReceivedTexts::watch(m_pipeline.get(), m_receivedTexts, m_signals);
    logBus(m_pipeline.get());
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

    if (gst_element_set_state(m_pipeline.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        throw Error("the connection's pipeline does not start");
    }
    m_livenessTimer.setInterval(livenessCheckInterval);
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
    const auto ours = std::dynamic_pointer_cast<GstVideoTrack>(track);
    if (!ours) {
        return nullptr;
    }
    return addSendingBranch(ours->id(), streamIds, [&](const std::string &streamId) {
        const std::shared_ptr<GstVideoSource> &source = ours->source();
        auto branch = makeSendingBranch<GstVideoBranch>(streamId,
                                                        true,
                                                        m_shared.videoCodec,
                                                        source->format());
        m_videoFeeds.emplace_back(source, branch);
        if (!m_videoBranch) {
            m_videoBranch = branch;
        }
        return std::make_shared<GstRtpSender<GstVideoBranch>>(ours->id(), branch);
    });
}

std::shared_ptr<RtpSender> GstPeerConnection::addTrack(std::shared_ptr<AudioTrack> track,
                                                       std::vector<std::string> streamIds)
{
    const auto ours = std::dynamic_pointer_cast<GstAudioTrack>(track);
    if (!ours || m_audioBranch) {
        return nullptr; // one device feeds one audio track
    }
    return addSendingBranch(ours->id(), streamIds, [&](const std::string &streamId) {
        m_audioBranch = makeSendingBranch<GstAudioBranch>(streamId, false);
        return std::make_shared<GstRtpSender<GstAudioBranch>>(ours->id(), m_audioBranch);
    });
}

// Tracks join before the offer; the first stream id names the track's stream.
std::shared_ptr<RtpSender> GstPeerConnection::addSendingBranch(
    const std::string &trackId,
    const std::vector<std::string> &streamIds,
    const std::function<std::shared_ptr<RtpSender>(const std::string &streamId)> &addBranch)
{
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
    m_trackNames.push_back({streamId, trackId});
    return sender;
}

// A branch on a new webrtcbin pad; the pad goes back when the branch cannot be built.
template<class Branch, class... Arguments>
std::shared_ptr<Branch> GstPeerConnection::makeSendingBranch(const std::string &streamId,
                                                             bool nack,
                                                             Arguments &&...arguments)
{
    const GObjectPtr<GstPad> pad = requestSendingPad(m_webrtcbin, streamId, nack);
    try {
        return std::make_shared<Branch>(GST_BIN(m_pipeline.get()),
                                        pad.get(),
                                        std::forward<Arguments>(arguments)...);
    } catch (const Error &) {
        gst_element_release_request_pad(m_webrtcbin, pad.get());
        throw;
    }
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
    m_sendingMedia = true;
    for (const auto &[source, branch] : m_videoFeeds) {
        source->attach(branch);
    }
    AudioDevice *device = m_shared.audioDevice.get();
    if (device && m_audioBranch) {
        m_shared.audioRouter->route(m_audioBranch);
        m_recording = device->initializeRecording() && device->startRecording();
    }
}

std::shared_ptr<DataChannel> GstPeerConnection::createDataChannel(const std::string &label,
                                                                  const DataChannelInit &init)
{
    if (m_closed) {
        return nullptr;
    }
    GstStructure *options =
        gst_structure_new("options", "ordered", G_TYPE_BOOLEAN, init.ordered, nullptr);
    GstWebRTCDataChannel *raw = nullptr;
    g_signal_emit_by_name(m_webrtcbin, "create-data-channel", label.c_str(), options, &raw);
    gst_structure_free(options);
    if (!raw) {
        return nullptr;
    }
    auto channel = GstDataChannel::wrap(raw, m_receivedTexts);
    m_channels.push_back(channel);
    if (m_peerVerified) {
        channel->release();
    }
    return channel;
}

QCoro::Task<GstPeerConnection::Reply>
GstPeerConnection::ask(const char *signal, GstWebRTCSessionDescription *description)
{
    if (m_closed) {
        co_return Reply{std::nullopt, "the connection is closed"};
    }
    OneShot<Reply> answered;
    const auto fire = answered.trigger();
    const PendingWaits::Key pending = m_pending.add([fire] {
        fire(Reply{std::nullopt, "the connection was closed"});
    });
    auto *reader =
        new PromiseReader{[fire](std::optional<std::string> sdp, std::optional<std::string> error) {
            postToMain([fire, reply = Reply{std::move(sdp), std::move(error)}] { fire(reply); });
        }};
    GstPromise *promise =
        gst_promise_new_with_change_func(&PromiseReader::onReply, reader, &PromiseReader::destroy);
    if (description) {
        g_signal_emit_by_name(m_webrtcbin, signal, description, promise);
    } else {
        g_signal_emit_by_name(m_webrtcbin, signal, nullptr, promise);
    }
    gst_promise_unref(promise);
    const std::weak_ptr<GstPeerConnection> self = weak_from_this();
    // From here on, `this` may be gone.
    std::optional<Reply> reply = co_await answered.wait();
    if (auto connection = self.lock()) {
        connection->m_pending.complete(pending);
    }
    co_return std::move(reply).value_or(Reply{std::nullopt, "the connection was closed"});
}

QCoro::Task<std::optional<SessionDescription>> GstPeerConnection::createOffer()
{
    play();
    const Reply reply = co_await ask("create-offer", nullptr);
    if (reply.error) {
        throw Error(*reply.error);
    }
    if (!reply.sdp) {
        co_return std::nullopt;
    }
    co_return SessionDescription{SdpType::offer, *reply.sdp};
}

QCoro::Task<> GstPeerConnection::setLocalDescription(SessionDescription description)
{
    const GstSessionDescriptionPtr local = toGstDescription(description);
    const Reply reply = co_await ask("set-local-description", local.get());
    if (reply.error) {
        throw Error(*reply.error);
    }
}

QCoro::Task<> GstPeerConnection::setRemoteDescription(SessionDescription description)
{
    const GstSessionDescriptionPtr remote = toGstDescription(description);
    const std::weak_ptr<GstPeerConnection> self = weak_from_this();
    const Reply reply = co_await ask("set-remote-description", remote.get());
    if (reply.error) {
        throw Error(*reply.error);
    }
    if (auto connection = self.lock(); connection && !connection->m_closed) {
        connection->m_peerCheck->watch(connection->m_webrtcbin, description.sdp);
    }
}

std::optional<SessionDescription> GstPeerConnection::localDescription() const
{
    GstWebRTCSessionDescription *raw = nullptr;
    g_object_get(m_webrtcbin, "local-description", &raw, nullptr);
    const GstSessionDescriptionPtr local(raw);
    if (!local) {
        return std::nullopt;
    }
    const SdpType type =
        local->type == GST_WEBRTC_SDP_TYPE_ANSWER ? SdpType::answer : SdpType::offer;
    return SessionDescription{type, nameTracks(sdpText(local.get()), m_trackNames)};
}

QCoro::Task<StatsReport> GstPeerConnection::getStats()
{
    if (m_closed) {
        co_return StatsReport{};
    }
    OneShot<std::vector<RawStatsEntry>> answered;
    const auto fire = answered.trigger();
    const PendingWaits::Key pending = m_pending.add([fire] { fire({}); });
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *reply, gpointer data) {
            std::vector<RawStatsEntry> raw = gst_promise_wait(reply) == GST_PROMISE_RESULT_REPLIED
                ? readRawStats(gst_promise_get_reply(reply))
                : std::vector<RawStatsEntry>{};
            postToMain(
                [fire = *static_cast<decltype(fire) *>(data), raw = std::move(raw)] { fire(raw); });
        },
        new auto(fire),
        [](gpointer data) { delete static_cast<decltype(fire) *>(data); });
    g_signal_emit_by_name(m_webrtcbin, "get-stats", nullptr, promise);
    gst_promise_unref(promise);
    const std::weak_ptr<GstPeerConnection> self = weak_from_this();
    const std::vector<RawStatsEntry> raw =
        (co_await answered.wait()).value_or(std::vector<RawStatsEntry>{});
    // The sender's own figures are read when the report is in, so both describe the same moment.
    VideoSenderFigures video;
    if (auto connection = self.lock()) {
        connection->m_pending.complete(pending);
        if (connection->m_videoBranch) {
            video = {connection->m_videoBranch->framesEncoded(),
                     connection->m_videoBranch->outputSize(),
                     connection->m_videoBranch->encoderName()};
        }
    }
    co_return translateStats(raw, video);
}

void GstPeerConnection::addIceCandidate(const IceCandidate &candidate,
                                        std::function<void(std::optional<std::string>)> done)
{
    std::string text = candidate.sdp;
    if (text.starts_with("a=")) {
        text.erase(0, 2);
    }
    std::optional<std::string> refusal;
    if (m_closed) {
        refusal = "the connection is closed";
    } else if (!looksLikeCandidate(text) || candidate.mlineIndex < 0) {
        refusal = "the candidate cannot be read";
    } else {
        g_signal_emit_by_name(m_webrtcbin,
                              "add-ice-candidate",
                              static_cast<guint>(candidate.mlineIndex),
                              text.c_str());
    }
    if (done) {
        postToMain([done = std::move(done), refusal] { done(refusal); });
    }
}

void GstPeerConnection::close()
{
    if (m_closed) {
        return;
    }
    m_closed = true;
    stop();
}

void GstPeerConnection::stop()
{
    m_livenessTimer.stop();
    m_signals.disconnectAll();
    for (const auto &channel : m_channels) {
        channel->shutDown();
    }
    for (const auto &feed : m_videoFeeds) {
        feed.first->attach(nullptr);
    }
    if (m_audioBranch) {
        m_shared.audioRouter->unroute(m_audioBranch.get());
    }
    if (m_recording) {
        m_recording = false;
        m_shared.audioDevice->stopRecording();
    }
    if (m_peerCheck) {
        m_peerCheck->stop();
    }
    if (m_pipeline) {
        gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
        stopLoggingBus(m_pipeline.get());
    }
    m_pending.abandonAll();
}

// Only a peer that proved to hold the certificate of its answer gets the channel reported open.
void GstPeerConnection::peerVerified()
{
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
    report(IceConnectionState::failed);
    m_peerRefused = true;
    stop();
}

void GstPeerConnection::report(std::optional<IceConnectionState> state)
{
    if (state && !m_closed && !m_peerRefused && m_observer) {
        m_observer->onIceConnectionChange(*state);
    }
}

void GstPeerConnection::agentStateChanged(IceConnectionState state)
{
    report(m_liveness.agentStateChanged(state, monotonicNow()));
}

void GstPeerConnection::checkLiveness()
{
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
    GstWebRTCICEConnectionState raw = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
    g_object_get(webrtcbin, "ice-connection-state", &raw, nullptr);
    postToMain(static_cast<ConnectionContext *>(data)->owner,
               [state = toState(raw)](GstPeerConnection &connection) {
                   connection.agentStateChanged(state);
               });
}

void GstPeerConnection::onIceGatheringState(GstElement *webrtcbin, GParamSpec *, gpointer data)
{
    GstWebRTCICEGatheringState raw = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(webrtcbin, "ice-gathering-state", &raw, nullptr);
    postToMain(static_cast<ConnectionContext *>(data)->owner,
               [state = toState(raw)](GstPeerConnection &connection) {
                   connection.gatheringChanged(state);
               });
}

void GstPeerConnection::onIceCandidate(GstElement *, guint mline, gchar *candidate, gpointer data)
{
    IceCandidate found{candidate ? candidate : "", static_cast<int>(mline), std::nullopt};
    postToMain(static_cast<ConnectionContext *>(data)->owner,
               [found = std::move(found)](GstPeerConnection &connection) {
                   connection.candidateFound(found);
               });
}

} // namespace rtc
