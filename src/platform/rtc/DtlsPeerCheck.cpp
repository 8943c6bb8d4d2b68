/*
 * Compares the certificate each DTLS transport received with the fingerprint in the remote
 * description. watch() takes the expected value, collects the transports and connects a state
 * handler to each. The handler hashes the certificate on the signalling thread and posts the
 * result to the main thread, where transportConnected() decides. The handler itself touches no
 * member, so the map and the flags stay on the main thread without a lock.
 */
#include "DtlsPeerCheck.h"

#include <algorithm>
#include <vector>

#include "core/MainThread.h"
#include "platform/rtc/CertificateFingerprint.h"
#include "platform/rtc/SdpText.h"

namespace rtc {

namespace {

using PeerCheckContext = SignalContext<DtlsPeerCheck>;

} // namespace

// The object must be owned by a shared pointer, or weak_from_this() in watch() would be empty; the
// private Passkey leads outside code through here.
std::shared_ptr<DtlsPeerCheck> DtlsPeerCheck::create(Verdicts verdicts)
{
    return std::make_shared<DtlsPeerCheck>(Passkey{}, std::move(verdicts));
}

DtlsPeerCheck::DtlsPeerCheck(Passkey, Verdicts verdicts)
    : m_verdicts(std::move(verdicts))
{}

// Webrtcbin reports the transports of the session only once the answer is in.
void DtlsPeerCheck::watch(GstElement *webrtcbin, const std::string &remoteSdp)
{
    m_expected = sha256Fingerprint(remoteSdp);
    if (!m_expected) {
        refuse("the answer announces no sha-256 fingerprint");
        return;
    }
    std::vector<GObjectPtr<GstWebRTCDTLSTransport>> transports;
    GArray *transceivers = nullptr;
    g_signal_emit_by_name(webrtcbin, "get-transceivers", &transceivers);
    for (guint i = 0; transceivers && i < transceivers->len; ++i) {
        auto *transceiver = g_array_index(transceivers, GstWebRTCRTPTransceiver *, i);
        const auto sender = objectProperty<GstWebRTCRTPSender>(transceiver, "sender");
        transports.push_back(objectProperty<GstWebRTCDTLSTransport>(sender.get(), "transport"));
    }
    if (transceivers) {
        g_array_unref(transceivers);
    }
    const auto sctp = objectProperty<GstWebRTCSCTPTransport>(webrtcbin, "sctp-transport");
    // With bundled media this can be the same transport as a transceiver's; the loop below then
    // watches it once.
    transports.push_back(objectProperty<GstWebRTCDTLSTransport>(sctp.get(), "transport"));

    const std::weak_ptr<DtlsPeerCheck> self = weak_from_this();
    for (const auto &transport : transports) {
        if (!transport || m_verified.contains(transport.get())) {
            continue;
        }
        // Entered as false so that the verified verdict waits for this transport too; one absent
        // from the map would be ignored.
        m_verified[transport.get()] = false;
        m_signals.add(
            transport.get(),
            connectWeakly(transport.get(), "notify::state", G_CALLBACK(onDtlsState), self));
        // Asking after the handler is connected leaves no gap in which a change is missed; if both
        // see it, the check runs twice.
        PeerCheckContext context{self};
        onDtlsState(transport.get(), nullptr, &context); // it may have connected already
    }
}

void DtlsPeerCheck::stop()
{
    // The flag covers results already posted to the main thread, which disconnecting cannot
    // recall.
    m_stopped = true;
    m_signals.disconnectAll();
}

// Every handshake is checked, a later one too: a transport that connects again with another
// certificate is refused even after the first verdict.
void DtlsPeerCheck::transportConnected(GstWebRTCDTLSTransport *transport,
                                       std::optional<std::string> fingerprint)
{
    const auto watched = m_verified.find(transport);
    if (m_stopped || watched == m_verified.end()) {
        return;
    }
    // A certificate that could not be read or parsed counts as a mismatch.
    if (!fingerprint || fingerprint != m_expected) {
        refuse("the peer's certificate does not match the fingerprint of its answer");
        return;
    }
    watched->second = true;
    // With two transports, the first match leaves one entry false and gives nothing; the second
    // gives the verdict.
    if (!m_verifiedGiven
        && std::ranges::all_of(m_verified, [](const auto &entry) { return entry.second; })) {
        m_verifiedGiven = true;
        m_verdicts.verified();
    }
}

void DtlsPeerCheck::refuse(const std::string &why)
{
    // Stopped before the callback runs, so that no further verdict follows a refusal.
    stop();
    m_verdicts.refused(why);
}

// On a DTLS thread: the certificate is read and hashed here, the verdict made on the main thread.
void DtlsPeerCheck::onDtlsState(GstWebRTCDTLSTransport *transport, GParamSpec *, gpointer data)
{
    GstWebRTCDTLSTransportState state = GST_WEBRTC_DTLS_TRANSPORT_STATE_NEW;
    g_object_get(transport, "state", &state, nullptr);
    if (state != GST_WEBRTC_DTLS_TRANSPORT_STATE_CONNECTED) {
        return;
    }
    gchar *rawPem = nullptr;
    g_object_get(transport, "remote-certificate", &rawPem, nullptr);
    const GCharPtr pem(rawPem);
    std::optional<std::string> fingerprint = pem ? certificateFingerprint(pem.get()) : std::nullopt;
    // The transport pointer travels on only as a key for the map lookup and is not dereferenced
    // there.
    postToMain(static_cast<PeerCheckContext *>(data)->owner,
               [transport, fingerprint = std::move(fingerprint)](DtlsPeerCheck &check) {
                   check.transportConnected(transport, fingerprint);
               });
}

} // namespace rtc
