/*
 * Runs coroutines that await a one-shot and checks what they receive when it is fired, was fired
 * earlier or is destroyed unfired. A QCoro task starts at its call and runs to its first
 * suspension, so a waiter is registered once await() or keep() returns. No event loop is involved:
 * firing resumes the waiters directly.
 */
#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "core/OneShot.h"

namespace {

// Records what a coroutine awaiting the one-shot received, and whether it has resumed at all.
struct Waiting
{
    bool resumed = false;
    std::optional<int> received;
};

QCoro::Task<> await(const OneShot<int> &shot, Waiting &waiting)
{
    waiting.received = co_await shot.wait();
    waiting.resumed = true;
}

TEST(OneShot, FirstFireWinsAndLaterFiresAreRefused)
{
    OneShot<int> shot;
    Waiting waiting;
    auto task = await(shot, waiting);
    EXPECT_FALSE(waiting.resumed);

    EXPECT_TRUE(shot.fire(1));
    EXPECT_FALSE(shot.fire(2));
    // A trigger shares the fired state with its one-shot, so it is refused as well.
    EXPECT_FALSE(shot.trigger()(3));

    ASSERT_TRUE(waiting.resumed);
    EXPECT_EQ(waiting.received, 1);
}

TEST(OneShot, WaitAfterFireResumesAtOnceWithTheValue)
{
    OneShot<int> shot;
    shot.fire(7);
    Waiting waiting;
    auto task = await(shot, waiting);
    EXPECT_TRUE(waiting.resumed);
    EXPECT_EQ(waiting.received, 7);
}

TEST(OneShot, DroppedUnfiredResolvesEveryWaiterAsDropped)
{
    Waiting first;
    Waiting second;
    // Locals go in reverse order, so both tasks are destroyed before the one-shot. Their suspended
    // coroutines must survive that and be resumed when the one-shot goes.
    auto trigger = [&] {
        OneShot<int> shot;
        auto a = await(shot, first);
        auto b = await(shot, second);
        return shot.trigger();
    }();

    EXPECT_TRUE(first.resumed);
    EXPECT_TRUE(second.resumed);
    EXPECT_EQ(first.received, std::nullopt);
    EXPECT_EQ(second.received, std::nullopt);
    EXPECT_FALSE(trigger(5)) << "a trigger that outlives its one-shot must not fire it";
}

QCoro::Task<> keep(const OneShot<std::shared_ptr<int>> &shot, std::shared_ptr<int> &received)
{
    // A dropped one-shot yields an empty optional, stored here as a null pointer.
    received = (co_await shot.wait()).value_or(nullptr);
}

// A trigger kept by whoever may still fire it must not keep the result alive too.
TEST(OneShot, TheValueLeavesWithItsWaiters)
{
    auto result = std::make_shared<int>(5);
    std::shared_ptr<int> first;
    std::shared_ptr<int> second;
    OneShot<std::shared_ptr<int>> shot;
    const auto trigger = shot.trigger();
    auto a = keep(shot, first);
    auto b = keep(shot, second);

    trigger(result);
    EXPECT_EQ(first, result);
    EXPECT_EQ(second, result);
    // The three are result, first and second; a copy left in the one-shot or its trigger would
    // make four.
    EXPECT_EQ(result.use_count(), 3) << "held by the test and the two waiters, not the one-shot";
}

} // namespace
