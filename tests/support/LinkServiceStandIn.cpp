/*
 * Answers the link service's calls from memory over a loopback HTTPS server. Each request signal
 * leads to answer, which reads the JSON body, picks the call by its path and changes the maps that
 * later calls see. A link goes through open, put and take, in that order; say and hear use a
 * separate store and need no open link.
 */
#include "LinkServiceStandIn.h"

#include "core/Json.h"

namespace {

using Reply = LoopbackHttpsServer::Reply;

Reply json(int status, const Json &body)
{
    return {.status = status,
            .headers = {{"Content-Type", "application/json"}},
            .body = writeCompact(body)};
}

Reply refusal(int status, std::string message)
{
    return json(status, {{"message", std::move(message)}});
}

} // namespace

LinkServiceStandIn::LinkServiceStandIn(const TestCertificates &certificates)
    : server(certificates)
{
    // The server asks before it answers, so each reply is made from the request it answers.
    QObject::connect(&server, &LoopbackHttpsServer::requestReceived, &server, [this] {
        // The request just signalled is the last one recorded.
        const LoopbackHttpsServer::Request &request = server.requests().back();
        server.answer(request.path, answer(request.path, request.body));
    });
}

std::string LinkServiceStandIn::origin() const
{
    return server.url("");
}

void LinkServiceStandIn::removeMac(std::string mailbox)
{
    m_removedMacs.insert(std::move(mailbox));
}

LoopbackHttpsServer::Reply LinkServiceStandIn::answer(const std::string &path,
                                                      const std::string &body)
{
    // A body that does not parse counts as an empty one, and a field that cannot be read as "", so
    // bad input ends in the checks below.
    const Json request = parseJson(body).value_or(Json());
    const auto text = [&](std::string_view key) {
        return readField<std::string>(request, key).valueOr("");
    };
    const std::string id = text("id");

    // Stands before the id check because this call is told apart by "mac" and needs no id.
    if (path == "/api/display/status") {
        return json(200, {{"removed", m_removedMacs.contains(text("mac"))}});
    }
    if (id.empty()) {
        return refusal(400, "an id is needed");
    }
    if (path == "/api/link/open") {
        // try_emplace leaves an existing link as it is, so a second open of the same id gets 409
        // and loses nothing.
        if (!m_links.try_emplace(id).second) {
            return refusal(409, "that link is open already");
        }
        return json(200, {{"ok", true}});
    }
    if (path == "/api/link/put" || path == "/api/link/take") {
        const auto slot = m_links.find(id);
        if (slot == m_links.end()) {
            return refusal(404, "no such link");
        }
        if (path == "/api/link/put") {
            // A second put before the take replaces the first.
            slot->second.handOver = {text("eph"), text("sealed")};
            return json(200, {{"ok", true}});
        }
        if (!slot->second.handOver) {
            return json(200, {{"status", "waiting"}});
        }
        // Copies both texts before the erase destroys them. A link is handed over once: the next
        // take gets 404, and the id can be opened again.
        const auto [eph, sealed] = *slot->second.handOver;
        m_links.erase(slot);
        return json(200, {{"status", "ready"}, {"eph", eph}, {"sealed", sealed}});
    }
    if (path == "/api/link/say") {
        // Keeps only the latest note for an id; hear leaves it in place, so it can be read
        // repeatedly.
        m_mailboxes.insert_or_assign(id, text("sealed"));
        return json(200, {{"ok", true}});
    }
    if (path == "/api/link/hear") {
        const auto note = m_mailboxes.find(id);
        if (note == m_mailboxes.end()) {
            return json(200, {{"status", "empty"}});
        }
        return json(200, {{"status", "ready"}, {"sealed", note->second}});
    }
    return refusal(404, "no such call");
}
