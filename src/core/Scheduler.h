#pragma once

#include <chrono>
#include <functional>

#include <qcoro/qcorotask.h>

#include "CancelToken.h"
#include "Timer.h"

class SerialQueue;

// Runs work later, on the main thread or on a serial queue. Every wait of the program goes
// through here, so tests drive the same code in virtual time.
class Scheduler
{
public:
    using Duration = std::chrono::nanoseconds;
    using Work = std::function<void()>;

    enum class TimeBase {
        uptime, // stands still while the machine sleeps
        continuous, // keeps counting through sleep
    };

    struct TimerSpec
    {
        Duration delay{};
        Duration interval{}; // zero: run once
        TimeBase base = TimeBase::uptime;
        SerialQueue *queue = nullptr; // null: the main thread; queues run on uptime only
        Work work;
    };

    virtual ~Scheduler() = default;

    // Runs work on the main thread after the current event.
    virtual void post(Work work) = 0;
    virtual Timer schedule(TimerSpec spec) = 0;

    Timer after(Duration delay, Work work);
    Timer repeat(Duration interval, Work work);
    Timer afterOn(SerialQueue &queue, Duration delay, Work work);
    Timer repeatOn(SerialQueue &queue, Duration interval, Work work);

    // Waits on the continuous clock, on the main thread. True when the token cancelled the wait
    // (or was cancelled already), false when the time ran out.
    QCoro::Task<bool> sleep(Duration delay, CancelToken token);
};
