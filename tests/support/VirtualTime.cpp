/*
 * Keeps three clocks, the posted work and the timers in one mutex-guarded State, and moves time
 * only when a caller asks. advance and runUntilIdle share a loop: drain the posted work, let
 * runNextDue jump to the nearest deadline and run that one timer, then drain again, as the timer
 * may have posted more. Work runs with the mutex released, so it may itself post, schedule or read
 * the clocks.
 */
#include "VirtualTime.h"

#include <limits>
#include <vector>

#include "core/SerialQueue.h"

using namespace std::chrono_literals;

struct VirtualTime::State
{
    mutable std::mutex mutex;
    std::int64_t uptime = 0;
    std::int64_t continuous = 0;
    SystemTime wall;
    std::deque<Work> posted;
    std::vector<Entry> timers; // in scheduling order
    std::uint64_t nextId = 1;
};

VirtualTime::VirtualTime(SystemTime wallStart)
    : m_state(std::make_shared<State>())
{
    m_state->wall = wallStart;
}

VirtualTime::~VirtualTime() = default;

SystemTime VirtualTime::defaultWallStart()
{
    return SystemTime(std::chrono::sys_days(std::chrono::year(2026) / 1 / 1));
}

double VirtualTime::uptimeSeconds() const
{
    return std::chrono::duration<double>(Duration(now(TimeBase::uptime))).count();
}

std::chrono::nanoseconds VirtualTime::continuousNow() const
{
    return Duration(now(TimeBase::continuous));
}

SystemTime VirtualTime::wallNow() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->wall;
}

std::uint64_t VirtualTime::hostTimeNs() const
{
    return static_cast<std::uint64_t>(now(TimeBase::uptime));
}

std::int64_t VirtualTime::now(TimeBase base) const
{
    std::lock_guard lock(m_state->mutex);
    return base == TimeBase::uptime ? m_state->uptime : m_state->continuous;
}

void VirtualTime::post(Work work)
{
    std::lock_guard lock(m_state->mutex);
    m_state->posted.push_back(std::move(work));
}

Timer VirtualTime::schedule(TimerSpec spec)
{
    std::lock_guard lock(m_state->mutex);
    const std::uint64_t id = m_state->nextId++;
    const std::int64_t start =
        spec.base == TimeBase::uptime ? m_state->uptime : m_state->continuous;
    m_state->timers.push_back({id,
                               spec.base,
                               start + spec.delay.count(),
                               spec.interval,
                               spec.queue,
                               std::move(spec.work)});
    // The weak pointer lets the cancelling function outlive the VirtualTime, when it does nothing.
    // Ids are not reused, so cancelling a one-shot that already ran matches no entry.
    return Timer([id, weak = std::weak_ptr<State>(m_state)] {
        if (auto state = weak.lock()) {
            std::lock_guard stateLock(state->mutex);
            std::erase_if(state->timers, [id](const Entry &entry) { return entry.id == id; });
        }
    });
}

void VirtualTime::runPosted()
{
    while (true) {
        Work work;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->posted.empty()) {
                return;
            }
            work = std::move(m_state->posted.front());
            m_state->posted.pop_front();
        }
        work();
    }
}

// Runs the earliest timer due within horizonNs from now (ties in scheduling order), moving the
// clocks up to its deadline. False when none is due.
bool VirtualTime::runNextDue(std::int64_t horizonNs)
{
    Entry due;
    {
        std::lock_guard lock(m_state->mutex);
        auto &state = *m_state;
        auto best = state.timers.end();
        std::int64_t bestWait = std::numeric_limits<std::int64_t>::max();
        for (auto it = state.timers.begin(); it != state.timers.end(); ++it) {
            const std::int64_t clockNow =
                it->base == TimeBase::uptime ? state.uptime : state.continuous;
            // Waits make deadlines on the two clocks comparable. An overdue timer waits 0, so it
            // runs without moving any clock; several overdue ones tie and run in list order.
            const std::int64_t wait = std::max<std::int64_t>(0, it->deadline - clockNow);
            // Strictly less, so the entry earlier in the list wins a tie.
            if (wait < bestWait) {
                best = it;
                bestWait = wait;
            }
        }
        if (best == state.timers.end() || bestWait > horizonNs) {
            return false;
        }
        state.uptime += bestWait;
        state.continuous += bestWait;
        state.wall += Duration(bestWait);
        due = *best;
        state.timers.erase(best);
        if (due.interval.count() > 0) {
            // The repeat counts from the old deadline, not from now, so missed rounds are caught
            // up: a continuous timer due at 3 s and every 3 s, after a sleep from 0 to 10 s, runs
            // for 3, 6 and 9 and then waits 2 s for 12. It keeps its id and is listed before the
            // work runs, so the work can already cancel it.
            Entry next = due;
            next.deadline += due.interval.count();
            state.timers.push_back(std::move(next));
        }
    }
    if (due.queue) {
        due.queue->postSync(due.work);
    } else {
        due.work();
    }
    return true;
}

void VirtualTime::advance(Duration duration)
{
    const std::int64_t end = now(TimeBase::uptime) + duration.count();
    while (true) {
        runPosted();
        // The horizon shrinks as timers move the uptime: in advance(5s) a timer at 3 s leaves 2 s
        // for the next round.
        if (!runNextDue(end - now(TimeBase::uptime))) {
            break;
        }
    }
    std::lock_guard lock(m_state->mutex);
    // Adding one remainder to all three clocks keeps the lead that suspendMachine gave continuous
    // and wall time.
    const std::int64_t rest = end - m_state->uptime;
    m_state->uptime += rest;
    m_state->continuous += rest;
    m_state->wall += Duration(rest);
}

bool VirtualTime::runUntilIdle(Duration limit)
{
    const std::int64_t end = now(TimeBase::uptime) + limit.count();
    while (true) {
        runPosted();
        // Checked after the drain, since posted work may schedule timers. Time stops at the last
        // timer run, not at the limit: with timers at 3 s and 12 s and a limit of 10 s, the result
        // is false at 3 s.
        if (pendingTimers() == 0) {
            return true;
        }
        if (!runNextDue(end - now(TimeBase::uptime))) {
            return false;
        }
    }
}

void VirtualTime::suspendMachine(Duration duration)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->continuous += duration.count();
        m_state->wall += duration;
    }
    // Runs the continuous timers that the sleep overran; uptime timers still have their full wait.
    // The lock above must be released first, as advance takes the same mutex.
    advance(0ns);
}

VirtualTime::Duration VirtualTime::elapsed() const
{
    return Duration(now(TimeBase::uptime));
}

std::size_t VirtualTime::pendingTimers() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->timers.size();
}
