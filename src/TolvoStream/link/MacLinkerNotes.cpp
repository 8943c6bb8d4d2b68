// The note calls of a linked Mac: hear the phone's notes, say its own, ask for the link status.
#include "LinkRequests.h"
#include "MacLinker.h"
#include "TolvoKit/MacLinkChannel.h"
#include "core/OutsideBounds.h"

namespace {

using MacLink::Channel::Note;

// The note waiting in a mailbox, when the reply says "ready" and the note opens and is recent.
QCoro::Task<std::optional<Note>>
fetchNote(MacLinker::Platform platform, std::string mailbox, Bytes channel, double maxAgeSeconds)
{
    // Requests are built before the co_await: GCC 12 cannot keep a braced list alive across one.
    HttpRequest request = linkRequest(platform.origin,
                                      "/api/link/hear",
                                      Json{{"id", mailbox}},
                                      MacLinker::noteCallTimeout);
    const HttpOutcome<HttpResponse> outcome = co_await platform.http.send(std::move(request));
    const auto *response = std::get_if<HttpResponse>(&outcome);
    if (!response) {
        co_return std::nullopt;
    }
    // Whatever the status: a readable body counts.
    const Json reply = replyObject(response->body);
    const Field<std::string> status = readField<std::string>(reply, "status");
    const Field<std::string> sealed = readField<std::string>(reply, "sealed");
    if (status.value != "ready" || !sealed) {
        co_return std::nullopt;
    }
    co_return MacLink::Channel::open(*sealed.value,
                                     channel,
                                     platform.clock.wallNow(),
                                     maxAgeSeconds);
}

} // namespace

QCoro::Task<std::optional<Note>> MacLinker::hear(Platform platform, Bytes channel)
{
    std::string mailbox = MacLink::Channel::mailbox(channel);
    co_return co_await fetchNote(platform,
                                 std::move(mailbox),
                                 std::move(channel),
                                 noteMaxAgeSeconds);
}

QCoro::Task<std::optional<MacLinker::HeardNames>> MacLinker::hearNames(Platform platform,
                                                                       Bytes channel)
{
    std::string mailbox = MacLink::Channel::namesMailbox(channel);
    std::optional<Note> note =
        co_await fetchNote(platform, std::move(mailbox), std::move(channel), namesMaxAgeSeconds);
    if (!note || note->kind != MacLink::Channel::kinds::names) {
        co_return std::nullopt;
    }
    co_return HeardNames{note->names.value_or(MacLink::Names{}), std::move(note->screens)};
}

QCoro::Task<> MacLinker::say(Platform platform, std::string kind, Bytes channel)
{
    std::string sealed;
    try {
        sealed = MacLink::Channel::seal(kind,
                                        channel,
                                        std::nullopt,
                                        std::nullopt,
                                        platform.clock.wallNow());
    } catch (...) {
        co_return; // a note that cannot be sealed is not sent
    }
    HttpRequest request =
        linkRequest(platform.origin,
                    "/api/link/say",
                    Json{{"id", MacLink::Channel::statusMailbox(channel)}, {"sealed", sealed}},
                    noteCallTimeout);
    // The reply and any failure are of no interest.
    co_await platform.http.send(std::move(request));
}

QCoro::Task<std::optional<MacLinker::Status>> MacLinker::status(Platform platform, Bytes channel)
{
    HttpRequest request = linkRequest(platform.origin,
                                      "/api/display/status",
                                      Json{{"mac", MacLink::Channel::mailbox(channel)}},
                                      noteCallTimeout);
    const HttpOutcome<HttpResponse> outcome = co_await platform.http.send(std::move(request));
    const auto *response = std::get_if<HttpResponse>(&outcome);
    if (!response || response->status != 200) {
        co_return std::nullopt;
    }
    const std::optional<Json> reply =
        parseJson(response->body, outsideBounds::serviceReplyMaxBytes);
    if (!reply || !reply->is_object()) {
        co_return std::nullopt;
    }
    co_return Status{.removed = readField<bool>(*reply, "removed").valueOr(false)};
}
