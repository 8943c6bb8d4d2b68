/*
 * Reads an ICE state property of webrtcbin and translates GStreamer's value into the layer's own
 * enum. Nothing is cached: each call gives the state at that moment, so a handler that wants the
 * state it was notified of has to read it before changing threads.
 */
#include "GstIceStates.h"

namespace rtc {

namespace {

IceConnectionState toConnectionState(GstWebRTCICEConnectionState state)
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
    // NEW lands here together with values not named above, so an unknown state reads as not
    // started rather than as a failure.
    default:
        return IceConnectionState::newState;
    }
}

IceGatheringState toGatheringState(GstWebRTCICEGatheringState state)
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

IceConnectionState iceConnectionState(GstElement *webrtcbin)
{
    // A starting value in case the property cannot be read, since g_object_get then leaves the
    // variable untouched.
    GstWebRTCICEConnectionState state = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
    g_object_get(webrtcbin, "ice-connection-state", &state, nullptr);
    return toConnectionState(state);
}

IceGatheringState iceGatheringState(GstElement *webrtcbin)
{
    GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(webrtcbin, "ice-gathering-state", &state, nullptr);
    return toGatheringState(state);
}

} // namespace rtc
