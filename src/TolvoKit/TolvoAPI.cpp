/*
 * Turns typed calls into JSON POST requests and the replies back into values. Each call builds its
 * body, hands it to post and then checks the shape of the reply. In between, post checks the
 * token, sends the request and lets successObject sort the outcome into a failed exchange, a
 * refusing status, an unusable body or a reply object. Failures travel as exceptions through the
 * awaiting coroutine, so a value that arrives has passed all these checks.
 */
#include "TolvoAPI.h"

#include <algorithm>

#include "PhoneTexts.h"
#include "RecordFields.h"
#include "core/Placeholders.h"
#include "core/Text.h"
#include "platform/http/HttpTransport.h"

namespace {

TolvoError unexpectedReply()
{
    return TolvoError::server(std::string(phoneTexts::unexpectedReply));
}

TolvoError errorStatus(int status)
{
    return TolvoError::server(
        fillIn(phoneTexts::errorStatus, {{"status", std::to_string(status)}}));
}

// "https://host" and "https://host/" alike give "https://host/api/push".
std::string urlOf(std::string_view base, std::string_view path)
{
    // Drops every trailing slash, since each path passed in begins with its own.
    while (base.ends_with('/')) {
        base.remove_suffix(1);
    }
    return std::string(base) + std::string(path);
}

// What a refusing status means; the body counts only as an object whose "error" and "message"
// are text where present.
TolvoError refusal(int status, const std::optional<Json> &reply)
{
    std::optional<std::string> error;
    std::optional<std::string> message;
    const bool readable = reply && reply->is_object()
        && recordFields::readOptional(*reply, "error", error)
        && recordFields::readOptional(*reply, "message", message);
    // One field of the wrong type discredits both, even if the other was already read. A 404 with
    // {"error": "not_found", "message": 5} therefore ends as the plain status text, not as
    // codeExpired.
    if (!readable) {
        error.reset();
        message.reset();
    }
    // These two statuses decide on their own, whatever the body says.
    if (status == 429) {
        return TolvoError::rateLimited();
    }
    if (status == 401) {
        return TolvoError::unauthorized();
    }
    // The status alone is not enough: a 404 without this exact error word falls through to the
    // service's message or the status text.
    if (status == 404 && error == "not_found") {
        return TolvoError::codeExpired();
    }
    // A message without words would leave the owner an empty error, which reads as none.
    if (message && !trimWhitespaceAndNewlines(*message).empty()) {
        return TolvoError::server(std::move(*message));
    }
    return errorStatus(status);
}

// The reply object of a success status, or the TolvoError of everything else.
Json successObject(const HttpOutcome<HttpResponse> &outcome)
{
    const auto *response = std::get_if<HttpResponse>(&outcome);
    if (!response) {
        throw TolvoError::network(); // the transport's reason stays in its log
    }
    // Parsed before the status is judged, because a refusal takes its message from the body too. A
    // body that does not parse is no error of its own there: a 502 with an HTML page still gives
    // the text for status 502.
    std::optional<Json> reply = parseJson(response->body, TolvoAPI::maxReplyBytes);
    if (response->status < 200 || response->status > 299) {
        throw refusal(response->status, reply);
    }
    // A success status with an array, a bare value or broken JSON is refused here, so callers can
    // read fields without checking for an object again.
    if (!reply || !reply->is_object()) {
        throw unexpectedReply();
    }
    return std::move(*reply);
}

// Bridges the two styles of failure: the fromJson readers return nothing for a malformed reply,
// and the calls must throw.
template<class T>
T decoded(std::optional<T> value)
{
    if (!value) {
        throw unexpectedReply();
    }
    return std::move(*value);
}

// The replies that carry nothing but "ok", whose value is never looked at.
void requireOk(const Json &reply)
{
    if (!readField<bool>(reply, "ok")) {
        throw unexpectedReply();
    }
}

} // namespace

bool TolvoAPI::isSendableToken(std::string_view token)
{
    // Bytes from 0x80 up fail whether char is signed or not: as negative values they are not above
    // the space, as positive ones they are not below 0x7F. The empty token needs its own test, as
    // all_of accepts an empty range.
    return !token.empty() && std::ranges::all_of(token, [](char c) { return c > ' ' && c < 0x7F; });
}

std::optional<TolvoAPI::CompleteReply> TolvoAPI::CompleteReply::fromJson(const Json &json)
{
    Field<std::string> pushToken = readField<std::string>(json, "pushToken");
    if (!readField<bool>(json, "ok") || !pushToken) {
        return std::nullopt;
    }
    CompleteReply reply{.pushToken = std::move(*pushToken.value)};
    // Both fields may be absent, but one of the wrong type rejects the whole reply, pushToken
    // included.
    if (!recordFields::readOptional(json, "screenId", reply.screenId)
        || !recordFields::readOptionalList(json, "screens", reply.screens)) {
        return std::nullopt;
    }
    return reply;
}

TolvoAPI::TolvoAPI(std::string origin, HttpTransport &transport)
    : base(std::move(origin))
    , session(transport)
{}

QCoro::Task<Json>
TolvoAPI::post(std::string path, Json body, std::optional<std::string> bearer) const
{
    // Fails with the same error as a 401, so callers such as disconnect treat both alike and clear
    // the pairing. Calls without a bearer skip the check.
    if (bearer && !isSendableToken(*bearer)) {
        throw TolvoError::unauthorized(); // a token the service could never be shown
    }
    HttpRequest request{
        .method = HttpRequest::Method::post,
        .url = urlOf(base, path),
        .headers = {{"Content-Type", "application/json"}},
        .body = writeCompact(body), // text that is not UTF-8 throws here: nothing is sent
        .inactivityTimeout = timeout,
        .maxBodyBytes = maxReplyBytes,
    };
    if (bearer) {
        request.headers.emplace_back("Authorization", "Bearer " + *bearer);
    }
    HttpTransport &transport = session.get();
    // Nothing of this client after the wait: a call may outlive the value it was made on.
    const HttpOutcome<HttpResponse> outcome = co_await transport.send(std::move(request));
    co_return successObject(outcome);
}

QCoro::Task<TolvoAPI::CompleteReply> TolvoAPI::completePairing(std::string code,
                                                               std::optional<std::string> pushToken,
                                                               std::optional<std::string> apnsToken,
                                                               std::string apnsEnv) const
{
    // Pairing is posted without a credential: a push token the phone already has travels in the
    // body, not in the header.
    Json body = {{"code", std::move(code)}, {"mode", "push"}, {"apnsEnv", std::move(apnsEnv)}};
    recordFields::writeOptional(body, "pushToken", pushToken);
    recordFields::writeOptional(body, "apnsToken", apnsToken);
    const Json reply = co_await post("/api/session/complete", std::move(body), std::nullopt);
    co_return decoded(CompleteReply::fromJson(reply));
}

QCoro::Task<PushResult>
TolvoAPI::push(std::vector<AgendaEvent> events, bool tipDone, std::string pushToken) const
{
    Json body = {{"events", recordFields::writeList(events)}};
    if (tipDone) {
        body["tipDone"] = true;
    }
    const Json reply = co_await post("/api/push", std::move(body), std::move(pushToken));
    co_return decoded(PushResult::fromJson(reply));
}

QCoro::Task<PushResult> TolvoAPI::push(EndToEnd::SealedPush sealed, std::string pushToken) const
{
    // Goes to the same path as the plain push, so only the body tells the two apart. Here the
    // caller has already set tipDone on the sealed value.
    const Json reply = co_await post("/api/push", sealed.toJson(), std::move(pushToken));
    co_return decoded(PushResult::fromJson(reply));
}

QCoro::Task<std::vector<PairedScreen>> TolvoAPI::removeScreen(std::string id,
                                                              std::string pushToken) const
{
    Json body = {{"id", std::move(id)}};
    const Json reply =
        co_await post("/api/device/screen/remove", std::move(body), std::move(pushToken));
    requireOk(reply);
    // The list is required: a reply without "screens" throws, so removeScreen in the engine cannot
    // mistake it for an empty list and wipe the pairing.
    co_return decoded(recordFields::readRequiredList<PairedScreen>(reply, "screens"));
}

QCoro::Task<> TolvoAPI::linkPut(std::string id, std::string eph, std::string sealed) const
{
    // The three link calls send no push token; the id in the body is all that names the mailbox.
    Json body = {{"id", std::move(id)}, {"eph", std::move(eph)}, {"sealed", std::move(sealed)}};
    const Json reply = co_await post("/api/link/put", std::move(body), std::nullopt);
    requireOk(reply);
}

QCoro::Task<>
TolvoAPI::linkSay(std::string id, std::string sealed, std::optional<std::int64_t> keep) const
{
    Json body = {{"id", std::move(id)}, {"sealed", std::move(sealed)}};
    recordFields::writeOptional(body, "keep", keep);
    const Json reply = co_await post("/api/link/say", std::move(body), std::nullopt);
    requireOk(reply);
}

QCoro::Task<std::optional<std::string>> TolvoAPI::linkHear(std::string id) const
{
    Json body = {{"id", std::move(id)}};
    const Json reply = co_await post("/api/link/hear", std::move(body), std::nullopt);
    const Field<std::string> status = readField<std::string>(reply, "status");
    std::optional<std::string> sealed;
    // The type of "sealed" is checked whatever the status is. A "ready" reply that lacks the field
    // passes and gives none, the same result as a mailbox that is not ready.
    if (!status || !recordFields::readOptional(reply, "sealed", sealed)) {
        throw unexpectedReply();
    }
    co_return *status.value == "ready" ? sealed : std::nullopt;
}

QCoro::Task<> TolvoAPI::deleteDevice(std::string pushToken) const
{
    // The body is an empty object because the bearer token alone says which device to delete.
    const Json reply = co_await post("/api/device/delete", Json::object(), std::move(pushToken));
    requireOk(reply);
}

QCoro::Task<>
TolvoAPI::registerAPNs(std::string token, std::string env, std::string pushToken) const
{
    // Two different tokens: the APNs one is the data being registered, while pushToken is the
    // credential in the header.
    Json body = {{"apnsToken", std::move(token)}, {"apnsEnv", std::move(env)}};
    const Json reply = co_await post("/api/device/apns", std::move(body), std::move(pushToken));
    requireOk(reply);
}
