/*
 * Merges two sources into one reported state: the agent's own changes and the silence measured by
 * tick. Both pass through report, which lets only changes out and nothing more after failed or
 * closed. PacketClock supplies the start of the silence; its times and `now` must share one clock,
 * since tick subtracts them.
 */
#include "LivenessWatch.h"

#include <algorithm>

namespace rtc {

bool LivenessWatch::watching() const
{
    return m_agent == IceConnectionState::connected || m_agent == IceConnectionState::completed;
}

std::optional<IceConnectionState> LivenessWatch::report(IceConnectionState state)
{
    if (m_failedForGood || m_reported == state) {
        return std::nullopt;
    }
    m_reported = state;
    m_failedForGood = state == IceConnectionState::failed || state == IceConnectionState::closed;
    return state;
}

std::optional<IceConnectionState> LivenessWatch::agentStateChanged(IceConnectionState state,
                                                                   Duration now)
{
    const bool wasWatching = watching();
    m_agent = state;
    // Moving from connected to completed does not restart the time.
    if (watching() && !wasWatching) {
        m_connectedAt = now; // connecting counts as hearing from the peer
    }
    return report(state);
}

std::optional<IceConnectionState> LivenessWatch::tick(Duration now,
                                                      std::optional<Duration> unansweredSince)
{
    if (!watching()) {
        return std::nullopt;
    }
    // Waiting before the connection does not count: unanswered since 2 s, connected at 5 s, now 8
    // s gives 3 s.
    const Duration silence =
        unansweredSince ? now - std::max(*unansweredSince, m_connectedAt) : Duration::zero();
    if (silence >= m_limits.failure) {
        return report(IceConnectionState::failed);
    }
    if (silence >= m_limits.silence) {
        return report(IceConnectionState::disconnected);
    }
    // Repeating the agent's state takes back an earlier disconnected.
    return report(m_agent);
}

void PacketClock::received(std::int64_t nowUs)
{
    m_lastReceivedUs.store(nowUs);
}

void PacketClock::sentMedia(std::int64_t nowUs)
{
    // The first packet after the peer was last heard starts the wait for its answer.
    if (m_lastSentUs.load() <= m_lastReceivedUs.load()) {
        // Stored before m_lastSentUs, so a reader that sees the new send also finds its start.
        m_firstUnansweredUs.store(nowUs);
    }
    m_lastSentUs.store(nowUs);
}

std::optional<std::chrono::nanoseconds> PacketClock::unansweredSince() const
{
    // Equal times count as answered, so nothing is unanswered before the first packet.
    if (m_lastSentUs.load() <= m_lastReceivedUs.load()) {
        return std::nullopt;
    }
    return std::chrono::microseconds(m_firstUnansweredUs.load());
}

} // namespace rtc
