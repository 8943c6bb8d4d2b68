/*
 * Reduces the timer calls to the one virtual schedule(), and turns a one-shot timer plus a cancel
 * token into an awaitable sleep.
 */
#include "Scheduler.h"

#include "OneShot.h"
#include "SerialQueue.h"

Timer Scheduler::after(Duration delay, Work work)
{
    return schedule({.delay = delay, .work = std::move(work)});
}

Timer Scheduler::repeat(Duration interval, Work work)
{
    // The first run comes one interval from now, not at once.
    return schedule({.delay = interval, .interval = interval, .work = std::move(work)});
}

Timer Scheduler::afterOn(SerialQueue &queue, Duration delay, Work work)
{
    return schedule({.delay = delay, .queue = &queue, .work = std::move(work)});
}

Timer Scheduler::repeatOn(SerialQueue &queue, Duration interval, Work work)
{
    return schedule(
        {.delay = interval, .interval = interval, .queue = &queue, .work = std::move(work)});
}

QCoro::Task<bool> Scheduler::sleep(Duration delay, CancelToken token)
{
    if (token.isCancelled()) {
        co_return true;
    }
    OneShot<bool> woke;
    // Held across the co_await, since dropping the handle would call the run off.
    const Timer timer =
        schedule({.delay = delay, .base = TimeBase::continuous, .work = [fire = woke.trigger()] {
                      fire(false);
                  }});
    // If the token was cancelled since the check above, the constructor runs this callback at
    // once, so the cancellation is not lost.
    const std::stop_callback onCancel(token.stopToken(), [fire = woke.trigger()] { fire(true); });
    const std::optional<bool> cancelled = co_await woke.wait();
    co_return cancelled.value_or(true);
}
