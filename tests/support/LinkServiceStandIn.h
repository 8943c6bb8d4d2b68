#pragma once

#include <map>
#include <set>
#include <string>

#include "LoopbackHttpsServer.h"

// The web service's link calls, played on a loopback HTTPS server: link slots that the Mac opens
// and takes from and the phone puts its hand-over into ("/api/link/open", "put", "take"),
// mailboxes that keep the latest note said to them ("/api/link/say", "hear"), and the display
// status ("/api/display/status"). Error replies carry a "message", as the service's do.
class LinkServiceStandIn
{
public:
    explicit LinkServiceStandIn(const TestCertificates &certificates);

    // "https://127.0.0.1:<port>"
    std::string origin() const;

    // The phone removed the Mac of that mailbox: its status says so from now on.
    void removeMac(std::string mailbox);

    LoopbackHttpsServer server;

private:
    LoopbackHttpsServer::Reply answer(const std::string &path, const std::string &body);

    struct Slot
    {
        std::optional<std::pair<std::string, std::string>> handOver; // eph, sealed
    };

    std::map<std::string, Slot> m_links;
    std::map<std::string, std::string> m_mailboxes; // id → latest sealed note
    std::set<std::string> m_removedMacs;
};
