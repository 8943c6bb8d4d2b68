#pragma once

#include <optional>
#include <string>

#include "platform/rtc/GstSupport.h"

namespace rtc {

// The description in webrtcbin's form. Throws Error when its text cannot be read.
GstSessionDescriptionPtr toGstDescription(const SessionDescription &description);

// The local description webrtcbin holds, if any.
std::optional<SessionDescription> localDescriptionOf(GstElement *webrtcbin);

// What webrtcbin answers to an offer or a change of description: the offer's text, or the
// reason it refused; neither when it simply did as asked.
struct DescriptionReply
{
    std::optional<std::string> sdp;
    std::optional<std::string> error;
};

// Waits for the promise's reply and reads it; runs on the thread that answers the promise.
DescriptionReply readDescriptionReply(GstPromise *promise);

} // namespace rtc
