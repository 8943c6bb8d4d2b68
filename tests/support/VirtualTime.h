#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "core/Clock.h"
#include "core/Scheduler.h"

// Clock and scheduler in virtual time. Nothing runs until the test advances time; then posted
// work and due timers run on the calling thread in a fixed order: posted work first, timers by
// deadline, equal deadlines in the order they were scheduled. Timers aimed at a serial queue run
// there, and the test waits for each of them.
class VirtualTime final : public Clock, public Scheduler
{
public:
    // The wall clock starts at 2026-01-01T00:00:00Z unless given.
    explicit VirtualTime(SystemTime wallStart = defaultWallStart());
    ~VirtualTime() override;

    static SystemTime defaultWallStart();

    double uptimeSeconds() const override;
    std::chrono::nanoseconds continuousNow() const override;
    SystemTime wallNow() const override;
    std::uint64_t hostTimeNs() const override;

    void post(Work work) override;
    Timer schedule(TimerSpec spec) override;

    // Runs what is due within the next `duration`, then stands at its end.
    void advance(Duration duration);
    // Runs the posted work at the current instant.
    void runPosted();
    // Moves to each next deadline until no timer is left or `limit` has passed; false when
    // timers remain (a repeating timer never lets the time run out of work).
    bool runUntilIdle(Duration limit);
    // The machine sleeps: continuous and wall time pass, the uptime stands still.
    void suspendMachine(Duration duration);

    Duration elapsed() const;
    std::size_t pendingTimers() const;

private:
    struct Entry
    {
        std::uint64_t id = 0;
        TimeBase base = TimeBase::uptime;
        std::int64_t deadline = 0; // ns on the entry's clock
        Duration interval{};
        SerialQueue *queue = nullptr;
        Work work;
    };
    struct State;

    std::int64_t now(TimeBase base) const;
    bool runNextDue(std::int64_t horizonNs);

    std::shared_ptr<State> m_state;
};
