/*
 * Translates session descriptions between the layer's own text form and webrtcbin's objects, and
 * reads the replies to requests about them. Text going in is parsed and wrapped with its type;
 * text coming out is printed from a copy that is freed here. A reply is sorted into a failure, an
 * offer or a plain success.
 */
#include "GstSessionDescriptions.h"

namespace rtc {

GstSessionDescriptionPtr toGstDescription(const SessionDescription &description)
{
    GstSDPMessage *raw = nullptr;
    gst_sdp_message_new(&raw);
    // Owned from here on, so the message is freed when parsing fails and the function throws.
    GstSdpMessagePtr message(raw);
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8 *>(description.sdp.data()),
                                     static_cast<guint>(description.sdp.size()),
                                     message.get())
        != GST_SDP_OK) {
        throw Error("the session description cannot be read");
    }
    const GstWebRTCSDPType type =
        description.type == SdpType::offer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER;
    // The new description takes over the message, so release() gives up our ownership; keeping it
    // would free the message twice.
    return GstSessionDescriptionPtr(gst_webrtc_session_description_new(type, message.release()));
}

std::optional<SessionDescription> localDescriptionOf(GstElement *webrtcbin)
{
    GstWebRTCSessionDescription *raw = nullptr;
    // The getter hands out a copy of the description, or null while none is set, and the copy is
    // ours to free.
    g_object_get(webrtcbin, "local-description", &raw, nullptr);
    const GstSessionDescriptionPtr local(raw);
    if (!local) {
        return std::nullopt;
    }
    const SdpType type =
        local->type == GST_WEBRTC_SDP_TYPE_ANSWER ? SdpType::answer : SdpType::offer;
    return SessionDescription{type, sdpText(local.get())};
}

DescriptionReply readDescriptionReply(GstPromise *promise)
{
    // An interrupted or expired promise carries no reply to read, so it is reported as an error.
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) {
        return {std::nullopt, "webrtcbin gave no answer"};
    }
    const GstStructure *reply = gst_promise_get_reply(promise);
    // The error is looked for first, so a refusal is never taken for success. The reply itself
    // still belongs to the promise, whereas the values fetched from it are copies to be freed.
    if (reply && gst_structure_has_field(reply, "error")) {
        GError *rawError = nullptr;
        gst_structure_get(reply, "error", G_TYPE_ERROR, &rawError, nullptr);
        const GErrorPtr error(rawError);
        return {std::nullopt, error ? error->message : "webrtcbin refused"};
    }
    if (reply && gst_structure_has_field(reply, "offer")) {
        GstWebRTCSessionDescription *raw = nullptr;
        gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &raw, nullptr);
        const GstSessionDescriptionPtr offer(raw);
        return {sdpText(offer.get()), std::nullopt};
    }
    return {std::nullopt, std::nullopt};
}

} // namespace rtc
