#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/Json.h"
#include "platform/http/HttpTransport.h"

// The form every link call takes on the wire: an HTTPS POST of a compact JSON object to the
// service origin followed by `path`, with the link's headers. A reply larger than
// outsideBounds::serviceReplyMaxBytes fails the request.
HttpRequest linkRequest(std::string_view origin,
                        std::string_view path,
                        const Json &body,
                        std::chrono::milliseconds timeout);

// The reply body as a JSON object; anything else, or one beyond the bounds of
// core/OutsideBounds.h, reads as an empty object.
Json replyObject(const std::string &body);

// Why the service refused a request: the reply's "message" when that is text (on one line, cut
// when long), otherwise "the server answered " and the status. None for a status below 400.
std::optional<std::string> refusal(const HttpResponse &response, const Json &reply);

// A failed request in words, for the owner.
std::string describe(const HttpError &error);
