#include "Rendezvous.h"

#include <algorithm>
#include <utility>

#include "SessionFailure.h"
#include "TolvoStream/link/LinkRequests.h"
#include "Verification.h"
#include "core/OutsideBounds.h"

namespace rendezvous {

namespace {

// Session commands and link calls share the request form of LinkRequests.h.
const std::string commandPath = "/api/spike/";

struct Listed
{
    std::string rid;
    std::string room;
};

// The first entry of the reply's "waiting" whose "rid" is one of ours, provided it names its
// room. A reply that is not an object with an array of objects under "waiting" lists nothing.
std::optional<Listed> firstListed(const std::string &body, const std::vector<std::string> &rids)
{
    const std::optional<Json> reply = parseJson(body, outsideBounds::serviceReplyMaxBytes);
    const Field<Json::array_t> waiting =
        reply ? readField<Json::array_t>(*reply, "waiting") : Field<Json::array_t>{};
    if (!waiting || !std::ranges::all_of(*waiting.value, &Json::is_object)) {
        return std::nullopt;
    }
    for (const Json &entry : *waiting.value) {
        const std::string rid = readField<std::string>(entry, "rid").valueOr({});
        if (std::ranges::find(rids, rid) == rids.end()) {
            continue;
        }
        const Field<std::string> room = readField<std::string>(entry, "room");
        if (!room) {
            return std::nullopt; // later entries are not looked at
        }
        return Listed{rid, *room.value};
    }
    return std::nullopt;
}

} // namespace

TransportFailure::TransportFailure(const HttpError &error)
    : ::Failure(describe(error))
    , m_kind(error.kind)
{}

QCoro::Task<Json> api(Service service, std::string command, Json body)
{
    HttpRequest request = linkRequest(service.origin, commandPath + command, body, commandTimeout);
    const HttpOutcome<HttpResponse> outcome = co_await service.http.send(std::move(request));
    if (const auto *error = std::get_if<HttpError>(&outcome)) {
        throw TransportFailure(*error);
    }
    const auto &response = std::get<HttpResponse>(outcome);
    Json reply = replyObject(response.body);
    if (std::optional<std::string> refused = refusal(response, reply)) {
        throw SessionFailure(std::move(*refused));
    }
    co_return reply;
}

QCoro::Task<std::optional<WaitingScreen>> findWaitingScreen(Service service,
                                                            std::vector<Bytes> secrets)
{
    std::vector<std::string> rids; // in the order of the secrets, unusable ones left out
    for (const Bytes &secret : secrets) {
        if (std::optional<std::string> rid = verification::rendezvousID(secret)) {
            rids.push_back(std::move(*rid));
        }
    }
    if (rids.empty()) {
        co_return std::nullopt;
    }
    // Base64url ids always make a body that can be written.
    HttpRequest request =
        linkRequest(service.origin, commandPath + "find", Json{{"rids", rids}}, findTimeout);
    const HttpOutcome<HttpResponse> outcome = co_await service.http.send(std::move(request));
    const auto *response = std::get_if<HttpResponse>(&outcome);
    if (!response) {
        co_return std::nullopt;
    }
    // Whatever the status: a readable list counts.
    std::optional<Listed> listed = firstListed(response->body, rids);
    if (!listed) {
        co_return std::nullopt;
    }
    const auto secret = std::ranges::find_if(secrets, [&](const Bytes &candidate) {
        return verification::rendezvousID(candidate) == listed->rid;
    });
    co_return WaitingScreen{std::move(listed->room), *secret};
}

QCoro::Task<std::optional<std::string>> findWaiting(Service service, std::vector<Bytes> secrets)
{
    std::optional<WaitingScreen> waiting =
        co_await findWaitingScreen(std::move(service), std::move(secrets));
    co_return waiting ? std::optional(std::move(waiting->room)) : std::nullopt;
}

} // namespace rendezvous
