#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/rtc/Rtc.h"

namespace rtc {

// The ICE agent notices a vanished peer late or never, so the connection also watches its
// packets. A receiver reports on the media it gets about every second, so once connected, media
// sent while nothing at all comes back for `silence` reads "disconnected"; for `failure`, "failed"
// for good; and the peer is connected again as soon as it is heard. While no media goes out, the
// quiet proves nothing and the state stays as it is.
class LivenessWatch
{
public:
    using Duration = std::chrono::nanoseconds;

    struct Limits
    {
        Duration silence = std::chrono::seconds(4);
        Duration failure = std::chrono::seconds(30);
    };

    explicit LivenessWatch(Limits limits)
        : m_limits(limits)
    {}

    // Each returns the state to report now, or none when the reported state stays.
    std::optional<IceConnectionState> agentStateChanged(IceConnectionState state, Duration now);
    // `unansweredSince`: when the first media packet went out that nothing has answered yet.
    std::optional<IceConnectionState> tick(Duration now, std::optional<Duration> unansweredSince);

private:
    std::optional<IceConnectionState> report(IceConnectionState state);
    bool watching() const;

    Limits m_limits;
    IceConnectionState m_agent = IceConnectionState::newState;
    std::optional<IceConnectionState> m_reported;
    Duration m_connectedAt{};
    bool m_failedForGood = false;
};

// What the receiving and sending threads note of the packets on the path, for the watch.
class PacketClock
{
public:
    void received(std::int64_t nowUs);
    void sentMedia(std::int64_t nowUs);
    std::optional<std::chrono::nanoseconds> unansweredSince() const;

private:
    std::atomic<std::int64_t> m_lastReceivedUs{0};
    std::atomic<std::int64_t> m_lastSentUs{0};
    std::atomic<std::int64_t> m_firstUnansweredUs{0};
};

} // namespace rtc
