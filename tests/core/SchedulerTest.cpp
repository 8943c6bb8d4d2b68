/*
 * Drives timers, sleeping coroutines and posted work on a virtual clock that moves when a test
 * calls advance() or suspendMachine(), so minutes of waiting take no real time. Work due in the
 * same instant runs in the order it was scheduled, and several tests depend on the order in which
 * they create their timers. Coroutine tasks start at the call, so a sleep is registered before the
 * next statement of the test.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/OneShot.h"
#include "core/Scheduler.h"
#include "core/SerialQueue.h"
#include "support/CaseName.h"
#include "support/VirtualTime.h"

using namespace std::chrono_literals;

namespace {

using testCases::PrintTo;

// The token is taken by value and so lives in the coroutine frame; cancelled is a reference and
// must outlive the sleep.
QCoro::Task<> sleepAndRecord(Scheduler &scheduler,
                             Scheduler::Duration delay,
                             CancelToken token,
                             std::optional<bool> &cancelled)
{
    cancelled = co_await scheduler.sleep(delay, token);
}

TEST(VirtualTime, RunsALongWaitSequenceInstantlyAndInOrder)
{
    VirtualTime time;
    std::vector<std::string> log;
    const auto note = [&](std::string what) {
        log.push_back(what + "@" + std::to_string(time.elapsed() / 1ms));
    };

    // A 135 s start-up: 30 tries 3 s apart after a 45 s wait, beside a 4 s repeat.
    // Named, so the captures outlive the suspended coroutine.
    auto body = [&]() -> QCoro::Task<> {
        co_await time.sleep(45s, {});
        note("waited");
        for (int attempt = 0; attempt < 30; ++attempt) {
            co_await time.sleep(3s, {});
        }
        note("tried");
    };
    // Starting the sequence first registers its 45 s sleep ahead of the timers a and b, which is
    // why "waited" leads the log at 45000.
    auto sequence = body();
    int ticks = 0;
    const Timer upkeep = time.repeat(4s, [&] { ++ticks; });
    const Timer sameInstantA = time.after(45s, [&] { note("a"); });
    const Timer sameInstantB = time.after(45s, [&] { note("b"); });

    time.advance(135s);

    EXPECT_EQ(log,
              (std::vector<std::string>{"waited@45000", "a@45000", "b@45000", "tried@135000"}));
    // The repeat is due at 4, 8 and so on up to 132 s; the 34th run would come at 136 s, after the
    // end.
    EXPECT_EQ(ticks, 33);
    EXPECT_EQ(time.elapsed(), 135s);
}

TEST(VirtualTime, PostedWorkRunsBeforeTimersOfTheSameInstant)
{
    VirtualTime time;
    std::vector<int> order;
    // Created before the posted work, yet it runs second. Advancing by zero still runs what is due
    // now.
    const Timer timer = time.after(0s, [&] { order.push_back(2); });
    time.post([&] { order.push_back(1); });
    time.advance(0s);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(VirtualTime, CancelledTimerNeverRunsEvenFromInsideAnotherTimer)
{
    VirtualTime time;
    int runs = 0;
    Timer later = time.after(2s, [&] { ++runs; });
    const Timer canceller = time.after(1s, [&] { later.cancel(); });
    // Declared before it is assigned, because its own callback refers to it.
    Timer repeating;
    repeating = time.repeat(1s, [&] {
        ++runs;
        repeating.cancel(); // from inside its own run
    });
    time.advance(10s);
    // The one run is the first of the repeating timer, at 1 s. The other timer was cancelled at 1
    // s, before its time at 2 s.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(time.pendingTimers(), 0u);
}

struct SleepCase
{
    const char *name;
    bool cancelBefore;
    std::optional<Scheduler::Duration> cancelAt;
    bool expectCancelled;
    Scheduler::Duration expectResumedAt;
};

class CancellableSleep : public testing::TestWithParam<SleepCase>
{};

TEST_P(CancellableSleep, ReportsWhetherItWasCancelled)
{
    const SleepCase &c = GetParam();
    VirtualTime time;
    CancelToken token;
    if (c.cancelBefore) {
        token.cancel();
    }
    std::optional<bool> cancelled;
    // Stays at -1 if the coroutine never resumes, a time the clock does not show.
    Scheduler::Duration resumedAt{-1};
    auto body = [&]() -> QCoro::Task<> {
        cancelled = co_await time.sleep(10s, token);
        resumedAt = time.elapsed();
    };
    auto task = body();
    Timer cancelTimer;
    if (c.cancelAt) {
        // Created after the sleep began, so when both fall on 10 s the sleep ends first and
        // reports no cancellation.
        cancelTimer = time.after(*c.cancelAt, [&] { token.cancel(); });
    }
    time.advance(20s);
    ASSERT_TRUE(cancelled.has_value());
    EXPECT_EQ(*cancelled, c.expectCancelled);
    EXPECT_EQ(resumedAt, c.expectResumedAt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    CancellableSleep,
    testing::Values(SleepCase{"runsOut", false, std::nullopt, false, 10s},
                    SleepCase{"cancelledDuring", false, 4s, true, 4s},
                    SleepCase{"cancelledBefore", true, std::nullopt, true, 0s},
                    // The cancel and the time-out in one instant: the one scheduled first wins.
                    SleepCase{"timeOutAndCancelTogether", false, 10s, false, 10s}),
    CaseName());

struct RaceCase
{
    const char *name;
    std::optional<Scheduler::Duration> eventAt;
    std::optional<int> expected;
};

class OneShotRace : public testing::TestWithParam<RaceCase>
{};

// An event and a 4 s time-out race for one answer, as a start waits for its peer.
TEST_P(OneShotRace, FirstArrivalDecides)
{
    const RaceCase &c = GetParam();
    VirtualTime time;
    // The outer optional tells whether the coroutine finished; the inner one is the answer, which
    // would be empty if the one-shot were dropped.
    std::optional<std::optional<int>> outcome;
    OneShot<int> answer;
    // Scheduled before the event, so at 4 s the time-out fires first and the 42 is refused. An
    // event at 1 s wins, and one at 5 s comes too late.
    const Timer timeout = time.after(4s, [fire = answer.trigger()] { fire(-1); });
    Timer event;
    if (c.eventAt) {
        event = time.after(*c.eventAt, [fire = answer.trigger()] { fire(42); });
    }
    auto body = [&]() -> QCoro::Task<> {
        outcome = co_await answer.wait();
    };
    auto task = body();
    time.advance(10s);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         OneShotRace,
                         testing::Values(RaceCase{"eventFirst", 1s, 42},
                                         RaceCase{"timeOutFirst", 5s, -1},
                                         RaceCase{"bothInOneInstant", 4s, -1},
                                         RaceCase{"noEvent", std::nullopt, -1}),
                         CaseName());

TEST(VirtualTime, ContinuousWaitsCountMachineSleepAndUptimeTimersDoNot)
{
    VirtualTime time;
    std::optional<bool> cancelled;
    auto task = sleepAndRecord(time, 10s, {}, cancelled);
    bool uptimeTimerRan = false;
    const Timer uptimeTimer = time.after(10s, [&] { uptimeTimerRan = true; });

    time.advance(2s);
    // The sleep began with 10 s to go: 2 s awake and 60 s asleep exceed that. The uptime timer has
    // counted 2 s and needs the 8 s advanced below.
    time.suspendMachine(60s);

    // An empty optional does not equal false, so this also proves that the coroutine resumed.
    EXPECT_EQ(cancelled, false) << "the continuous wait ends at wake";
    EXPECT_FALSE(uptimeTimerRan) << "uptime stood still while asleep";
    time.advance(8s);
    EXPECT_TRUE(uptimeTimerRan);
}

TEST(VirtualTime, QueueTimersRunOnTheQueue)
{
    VirtualTime time;
    SerialQueue queue("app.pendrowel.keepalive");
    std::vector<bool> onQueue;
    // The vector has no lock: the test relies on advance() returning after the runs on the queue
    // thread are done.
    const Timer timer = time.repeatOn(queue, 1s, [&] { onQueue.push_back(queue.isCurrent()); });
    time.advance(3s);
    EXPECT_EQ(onQueue, (std::vector<bool>{true, true, true}));
}

} // namespace
