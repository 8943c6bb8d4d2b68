#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/rtc/GstSupport.h"
#include "platform/rtc/SignalContext.h"

namespace rtc {

// Webrtcbin does not compare the peer's DTLS certificate with the fingerprint its description
// announced. This does: once the answer is in, it watches every DTLS transport of the connection
// and, each time one connects, hashes the peer's certificate and compares. Main thread; `verified`
// is given once, `refused` whenever a handshake fails the check, even after `verified`.
class DtlsPeerCheck : public std::enable_shared_from_this<DtlsPeerCheck>
{
    struct Passkey
    {};

public:
    // `refused` carries the reason; `verified` comes once every transport matched.
    struct Verdicts
    {
        std::function<void()> verified;
        std::function<void(const std::string &why)> refused;
    };

    static std::shared_ptr<DtlsPeerCheck> create(Verdicts verdicts);
    DtlsPeerCheck(Passkey, Verdicts verdicts);

    void watch(GstElement *webrtcbin, const std::string &remoteSdp);
    // No verdict after this.
    void stop();

private:
    void transportConnected(GstWebRTCDTLSTransport *transport,
                            std::optional<std::string> fingerprint);
    void refuse(const std::string &why);

    static void onDtlsState(GstWebRTCDTLSTransport *transport, GParamSpec *, gpointer data);

    Verdicts m_verdicts;
    SignalConnections m_signals;
    std::optional<std::string> m_expected;
    std::map<GstWebRTCDTLSTransport *, bool> m_verified;
    bool m_verifiedGiven = false;
    bool m_stopped = false;
};

} // namespace rtc
