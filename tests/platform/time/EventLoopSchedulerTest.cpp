#include <chrono>
#include <optional>
#include <vector>

#include <QEventLoop>

#include <gtest/gtest.h>

#include "platform/time/EventLoopScheduler.h"

using namespace std::chrono_literals;

namespace {

QCoro::Task<> sleepAndRecord(Scheduler &scheduler,
                             Scheduler::Duration delay,
                             CancelToken token,
                             std::optional<bool> &cancelled)
{
    cancelled = co_await scheduler.sleep(delay, token);
}

// The real scheduler on the Qt event loop: the same contract, on real clocks.
class EventLoop : public testing::Test
{
protected:
    // Spins the event loop until done() or a generous safety limit.
    template<class Done>
    void spinUntil(Done done)
    {
        QEventLoop loop;
        const Timer guard = scheduler.after(10s, [&] { loop.quit(); });
        const Timer poll = scheduler.repeat(1ms, [&] {
            if (done()) {
                loop.quit();
            }
        });
        if (!done()) {
            loop.exec();
        }
    }

    EventLoopScheduler scheduler;
};

TEST_F(EventLoop, TimersRunInDeadlineOrderAndCancelledOnesNever)
{
    std::vector<int> order;
    // Far enough apart that a loaded machine cannot let the later deadline pass before the
    // earlier one is set.
    const Timer second = scheduler.after(500ms, [&] { order.push_back(2); });
    const Timer first = scheduler.after(1ms, [&] { order.push_back(1); });
    Timer cancelled = scheduler.after(5ms, [&] { order.push_back(99); });
    cancelled.cancel();
    scheduler.post([&] { order.push_back(0); });
    spinUntil([&] { return order.size() >= 3; });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST_F(EventLoop, SleepEndsByTimeOrByCancel)
{
    std::optional<bool> ranOut;
    auto a = sleepAndRecord(scheduler, 1ms, {}, ranOut);
    CancelToken token;
    std::optional<bool> cancelled;
    auto b = sleepAndRecord(scheduler, 1h, token, cancelled);
    scheduler.post([&] { token.cancel(); });
    spinUntil([&] { return ranOut && cancelled; });
    EXPECT_EQ(ranOut, false);
    EXPECT_EQ(cancelled, true);
}

TEST_F(EventLoop, RepeatingTimerStopsWhenCancelledFromItsOwnRun)
{
    int runs = 0;
    Timer repeating;
    repeating = scheduler.repeat(1ms, [&] {
        if (++runs == 3) {
            repeating.cancel();
        }
    });
    bool settled = false;
    const Timer after = scheduler.after(30ms, [&] { settled = true; });
    spinUntil([&] { return settled; });
    EXPECT_EQ(runs, 3);
}

} // namespace
