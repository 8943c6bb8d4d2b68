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

} // namespace
