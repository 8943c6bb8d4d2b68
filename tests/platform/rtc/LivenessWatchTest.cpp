#include <gtest/gtest.h>

#include "platform/rtc/LivenessWatch.h"

using namespace rtc;
using namespace std::chrono_literals;
using State = IceConnectionState;

namespace {

// A connection that the agent reports connected at 10 s.
class Liveness : public testing::Test
{
protected:
    Liveness()
    {
        watch.agentStateChanged(State::checking, 9s);
        EXPECT_EQ(watch.agentStateChanged(State::connected, 10s), State::connected);
    }

    LivenessWatch watch{LivenessWatch::Limits{4s, 30s}};
};

TEST_F(Liveness, MediaThatGoesUnansweredTurnsDisconnectedThenFailedForGood)
{
    EXPECT_EQ(watch.tick(13s, 10500ms), std::nullopt);
    EXPECT_EQ(watch.tick(14500ms, 10500ms), State::disconnected);
    EXPECT_EQ(watch.tick(15s, 10500ms), std::nullopt) << "reported once";
    EXPECT_EQ(watch.tick(40500ms, 10500ms), State::failed);
    EXPECT_EQ(watch.tick(41s, std::nullopt), std::nullopt) << "failed stays failed";
    EXPECT_EQ(watch.agentStateChanged(State::connected, 42s), std::nullopt);
}

TEST_F(Liveness, HearingThePeerAgainReadsConnectedAgain)
{
    EXPECT_EQ(watch.tick(15s, 11s), State::disconnected);
    EXPECT_EQ(watch.tick(15500ms, std::nullopt), State::connected);
    EXPECT_EQ(watch.agentStateChanged(State::completed, 16s), State::completed);
    EXPECT_EQ(watch.tick(21s, 16500ms), State::disconnected);
    EXPECT_EQ(watch.tick(21500ms, std::nullopt), State::completed) << "back to what the agent says";
}

TEST_F(Liveness, QuietBothWaysOrNotYetConnectedProvesNothing)
{
    EXPECT_EQ(watch.tick(100s, std::nullopt), std::nullopt);
    LivenessWatch fresh{LivenessWatch::Limits{4s, 30s}};
    fresh.agentStateChanged(State::checking, 0s);
    EXPECT_EQ(fresh.tick(100s, 0s), std::nullopt) << "only a connected path is watched";
}

TEST_F(Liveness, SilenceCountsFromTheConnectionNotFromOlderMedia)
{
    watch.agentStateChanged(State::disconnected, 20s);
    EXPECT_EQ(watch.agentStateChanged(State::connected, 30s), State::connected);
    EXPECT_EQ(watch.tick(31s, 5s), std::nullopt) << "unanswered since before the reconnection";
    EXPECT_EQ(watch.tick(34s, 5s), State::disconnected);
}

TEST(PacketClock, TheWaitStartsWithTheFirstMediaAfterThePeerWasHeard)
{
    PacketClock clock;
    EXPECT_EQ(clock.unansweredSince(), std::nullopt);
    clock.received(1000);
    clock.sentMedia(2000);
    clock.sentMedia(3000);
    EXPECT_EQ(clock.unansweredSince(), std::chrono::microseconds(2000));
    clock.received(3500);
    EXPECT_EQ(clock.unansweredSince(), std::nullopt);
    clock.sentMedia(4000);
    EXPECT_EQ(clock.unansweredSince(), std::chrono::microseconds(4000));
}

} // namespace
