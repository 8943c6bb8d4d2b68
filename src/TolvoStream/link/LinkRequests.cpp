/*
 * Builds the POST requests of the link calls and turns their outcomes into values or words. A
 * caller sends what linkRequest made, has describe word a transport error, and passes an answer's
 * body through replyObject before reading fields. Nothing is kept between calls.
 */
#include "LinkRequests.h"

#include "LinkTexts.h"
#include "core/LogText.h"
#include "core/OutsideBounds.h"
#include "core/Placeholders.h"

HttpRequest linkRequest(std::string_view origin,
                        std::string_view path,
                        const Json &body,
                        std::chrono::milliseconds timeout)
{
    return {
        .method = HttpRequest::Method::post,
        .url = std::string(origin) + std::string(path),
        .headers = {{"content-type", "application/json"},
                    {"User-Agent", std::string(linkTexts::userAgent)}},
        .body = writeCompact(body),
        .inactivityTimeout = timeout,
        .maxBodyBytes = outsideBounds::serviceReplyMaxBytes,
    };
}

Json replyObject(const std::string &body)
{
    std::optional<Json> json = parseJson(body, outsideBounds::serviceReplyMaxBytes);
    // Valid JSON that is an array or a bare text also ends here, so callers only ever meet a
    // missing field.
    if (!json || !json->is_object()) {
        return Json::object();
    }
    return std::move(*json);
}

std::optional<std::string> refusal(const HttpResponse &response, const Json &reply)
{
    // Redirects pass as well: 399 is no refusal, 400 is.
    if (response.status <= 399) {
        return std::nullopt;
    }
    const Field<std::string> message = readField<std::string>(reply, "message");
    return message
        ? oneLine(*message.value)
        : fillIn(linkTexts::serverAnswered, {{"status", std::to_string(response.status)}});
}

std::string describe(const HttpError &error)
{
    return error.message.empty() ? std::string(kindName(error.kind)) : error.message;
}
