/*
 * Applies one connection's configuration to a webrtcbin: fixed properties first, then the servers
 * as toIceServerUris rewrites them, then the local addresses, which go to the bin's ICE agent
 * object instead of the bin itself.
 */
#include "GstWebrtcbinConfiguration.h"

#include "platform/rtc/IceServerUris.h"
#include "platform/rtc/RtcLog.h"

namespace rtc {

void configureWebrtcbin(GstElement *webrtcbin, const Configuration &configuration)
{
    g_object_set(webrtcbin,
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
        // Without a usable STUN URL the property is left untouched.
        g_object_set(webrtcbin, "stun-server", servers.stunServer->c_str(), nullptr);
    }
    for (const std::string &turn : servers.turnServers) {
        // The signal writes its answer through this pointer; starting at FALSE makes an emission
        // that writes nothing count as a refusal. One refusal does not stop the loop.
        gboolean added = FALSE;
        g_signal_emit_by_name(webrtcbin, "add-turn-server", turn.c_str(), &added);
        if (!added) {
            qCWarning(lcRtc, "a TURN server was refused"); // the URI holds credentials: not logged
        }
    }
    const auto ice = objectProperty<GstWebRTCICE>(webrtcbin, "ice-agent");
    for (const std::string &address : configuration.extraLocalAddresses) {
        gboolean added = FALSE;
        g_signal_emit_by_name(ice.get(), "add-local-ip-address", address.c_str(), &added);
        if (!added) {
            qCWarning(lcRtc, "ICE refused the local address %s", address.c_str());
        }
    }
}

} // namespace rtc
