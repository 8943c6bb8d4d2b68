#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/rtc/PeerConnection.h"

namespace network {
class InterfaceAddresses;
}

// Follows the session's path while the path through the phone was offered: on the relay, a fresh
// candidate at the phone's gateway every second reading (every 10 seconds), and after three
// readings in a row a word on why. Main thread only.
class PhonePathWatch
{
public:
    // Where the watch reports; each is called at once, from follow().
    struct Reports
    {
        std::function<void(const rtc::IceCandidate &candidate)> addCandidate;
        std::function<void(std::string_view message)> log;
        std::function<void(std::string_view notice)> notice;
    };

    // The interfaces must outlive the watch.
    PhonePathWatch(const network::InterfaceAddresses &interfaces, Reports reports);

    // The phone's path was offered on this media line; until then nothing is followed.
    void offered(std::string mid) { m_mid = std::move(mid); }

    // The path of one statistics reading ("relay …", a direct path, or empty when unknown).
    void follow(const std::string &path);

private:
    const network::InterfaceAddresses &m_interfaces;
    Reports m_reports;
    std::optional<std::string> m_mid;
    int m_tries = 0; // readings on the relay in a row
    int m_retries = 0;
};
