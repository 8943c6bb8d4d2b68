/*
 * Feeds made-up receiver statistics to an Adapter and frame counts to a MotionProfile, and
 * compares each verdict with a written list. Both objects carry state from one call to the next,
 * so a case is a sequence and its order matters. The tables hold the threshold cases; the single
 * tests below them cover the 600 second hold on a failed level, missing statistics and the range
 * of start levels. Time is a number passed to judge, so no test waits.
 */
#include <gtest/gtest.h>

#include "TolvoStream/session/Adapter.h"
#include "TolvoStream/session/MotionProfile.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;
using Change = Adapter::Change;

// One call of Adapter::judge without its time. The defaults describe a healthy 30 frame sender, so
// that a case states just what differs.
struct Sample
{
    int sentFps = 30;
    // The receiver's statistics under their JSON keys. Counts such as dropped, freezes and decoded
    // are running totals, so they say something only beside an earlier sample.
    Json receiver;
    // Below the 80 ms at which a slow sender's good samples stop counting; 0 stands for no
    // measured round trip.
    double roundTripMs = 50;
};

// Samples 5 s apart; what each judgement gives.
struct LadderCase
{
    std::string name;
    // 0 is the top rung and 4 the lowest, so a step down raises the number.
    int startLevel;
    std::vector<Sample> samples;
    // One entry for each sample, empty where the level stays.
    std::vector<std::optional<Change>> changes;
};

class Ladder : public testing::TestWithParam<LadderCase>
{};

// Collects the silent judgements too, so a change that comes one sample early or late fails just
// as a wrong one does.
TEST_P(Ladder, JudgesEachSample)
{
    Adapter adapter(GetParam().startLevel);
    std::vector<std::optional<Change>> changes;
    std::chrono::nanoseconds now = 1000s;
    for (const Sample &sample : GetParam().samples) {
        changes.push_back(adapter.judge(sample.sentFps, sample.receiver, sample.roundTripMs, now));
        // With this step, the "steady for 30 seconds" cases rise on their sixth good sample.
        now += 5s;
    }
    EXPECT_EQ(changes, GetParam().changes);
}

// A sample whose receiver reports its own rate, with any further statistics merged in. The rate is
// written last and replaces an "fps" already in more.
Sample fps(int shown, Json more = Json::object())
{
    more["fps"] = shown;
    return {30, more};
}

// A sample without "fps", so the rate has to come from two of them: from 100 frames at 5000 ms to
// 200 at 10000 ms is 100 frames in 5 s, or 20 a second.
Sample decoded(double frames, double atMs)
{
    return {30, {{"decoded", frames}, {"at", atMs}}};
}

const std::optional<Change> none;

// The count must not be negative, as the cast would turn it into a huge size.
std::vector<Sample> repeated(int count, const Sample &sample)
{
    return std::vector<Sample>(static_cast<std::size_t>(count), sample);
}

// Gives count entries, all empty but the last. The count must be at least 1, since 0 would ask for
// a vector of -1 turned into a huge size. Passing none as last gives a list with no change at all.
std::vector<std::optional<Change>> nothingThen(int count, std::optional<Change> last)
{
    std::vector<std::optional<Change>> changes(static_cast<std::size_t>(count - 1));
    changes.push_back(std::move(last));
    return changes;
}

// Most cases step down on the second bad sample in a row, and the text quotes that second one.
// Drops of 0, 15, 31 and 47 grow by 15, 16 and 16: the first growth is still good, the next two
// are bad. Freezes going from 2 to 4.5 grow by 2.5, written as 2. A count that falls, as from 500
// to 100, gives no rate, so the two bad samples are the ones after it. Growth beyond a 64-bit
// integer is written as that type's largest value.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    Ladder,
    testing::Values(
        LadderCase{"decodeRateBelowSevenTenthsTwiceStepsDown",
                   0,
                   {decoded(0, 0), decoded(100, 5000), decoded(200, 10000)},
                   {none, none, Change{1, "the receiver shows 20 of 30 frames a second"}}},
        LadderCase{"decodeCountGoingBackwardsGivesNoRate",
                   0,
                   {decoded(500, 0), decoded(100, 5000), decoded(150, 10000), decoded(200, 15000)},
                   {none, none, none, Change{1, "the receiver shows 10 of 30 frames a second"}}},
        LadderCase{"dropGrowthOf15IsGoodAnd16IsBad",
                   0,
                   {fps(30, {{"dropped", 0}}),
                    fps(30, {{"dropped", 15}}),
                    fps(30, {{"dropped", 31}}),
                    fps(30, {{"dropped", 47}})},
                   {none, none, none, Change{1, "the receiver dropped 16 frames"}}},
        LadderCase{
            "freezesWhileTheRateSags",
            1,
            {fps(26, {{"freezes", 0}}), fps(26, {{"freezes", 2}}), fps(26, {{"freezes", 4.5}})},
            {none, none, Change{2, "the picture froze 2 times"}}},
        LadderCase{"bufferLimitAboveABaselineOf150Is240",
                   0,
                   {fps(30, {{"jitterBufferMs", 150}}),
                    fps(30, {{"jitterBufferMs", 150}, {"bufferNowMs", 240}}),
                    fps(30, {{"jitterBufferMs", 150}, {"bufferNowMs", 240.5}}),
                    fps(30, {{"jitterBufferMs", 150}, {"bufferNowMs", 241}})},
                   {none, none, none, Change{1, "the receiver's buffer grew to 241 ms"}}},
        LadderCase{"bufferLimitAboveABaselineOf50Is200",
                   0,
                   {fps(30, {{"jitterBufferMs", 50}}),
                    fps(30, {{"jitterBufferMs", 200}}),
                    fps(30, {{"jitterBufferMs", 201}}),
                    fps(30, {{"jitterBufferMs", 201}})},
                   {none, none, none, Change{1, "the receiver's buffer grew to 201 ms"}}},
        LadderCase{"bufferLimitWithoutABaselineIs200",
                   0,
                   {fps(30, {{"bufferNowMs", 200}}),
                    fps(30, {{"bufferNowMs", 201}}),
                    fps(30, {{"bufferNowMs", 201}})},
                   {none, none, Change{1, "the receiver's buffer grew to 201 ms"}}},
        LadderCase{"aSlowSenderIsJudgedByTheBufferAlone",
                   0,
                   {{8, {{"fps", 1}, {"freezes", 0}}},
                    {8, {{"fps", 1}, {"freezes", 9}, {"bufferNowMs", 300}}},
                    {8, {{"fps", 1}, {"bufferNowMs", 300}}}},
                   {none, none, Change{1, "the receiver's buffer grew to 300 ms"}}},
        LadderCase{"aSlowSendersGoodSamplesCountWithAShortRoundTrip",
                   1,
                   repeated(6, {8, {{"fps", 1}}, 79.9}),
                   nothingThen(6, Change{0, "steady for 30 seconds"})},
        LadderCase{"aSlowSendersGoodSamplesDoNotCountAt80Ms",
                   1,
                   repeated(7, {8, {{"fps", 1}}, 80}),
                   nothingThen(7, none)},
        LadderCase{"aSlowSendersGoodSamplesDoNotCountWithoutARoundTrip",
                   1,
                   repeated(7, {8, {{"fps", 1}}, 0}),
                   nothingThen(7, none)},
        LadderCase{"aBadSampleStartsTheGoodCountAgain",
                   1,
                   {fps(30),
                    fps(30),
                    fps(30),
                    fps(30),
                    fps(30),
                    fps(10),
                    fps(30),
                    fps(30),
                    fps(30),
                    fps(30),
                    fps(30),
                    fps(30)},
                   {none,
                    none,
                    none,
                    none,
                    none,
                    none,
                    none,
                    none,
                    none,
                    none,
                    none,
                    Change{0, "steady for 30 seconds"}}},
        LadderCase{"badSamplesAtTheLowestRungChangeNothing",
                   4,
                   repeated(5, fps(1)),
                   nothingThen(5, none)},
        LadderCase{"growthBeyondAnyCount",
                   0,
                   {fps(30, {{"dropped", -1e300}}),
                    fps(30, {{"dropped", 1e300}}),
                    fps(30, {{"dropped", 3e300}})},
                   {none, none, Change{1, "the receiver dropped 9223372036854775807 frames"}}},
        LadderCase{"hugeGrowthIsWrittenAtTheLimit",
                   0,
                   {fps(30, {{"bufferNowMs", 1e300}}), fps(30, {{"bufferNowMs", 1e300}})},
                   {none, Change{1, "the receiver's buffer grew to 9223372036854775807 ms"}}}),
    CaseName());

// Twenty empty reports cover 100 s, well past the 30 s that would earn a rise, so missing numbers
// count neither as good nor as bad.
TEST(Adapter, StatisticsThatNeverArriveMoveNothing)
{
    Adapter adapter(2);
    for (int sample = 0; sample < 20; ++sample) {
        EXPECT_EQ(adapter.judge(30, Json::object(), 20, sample * 5s), std::nullopt);
    }
    // Compares the adapter with a fresh one, which asks for more than an unchanged level.
    EXPECT_EQ(adapter, Adapter(2));
}

// Steps down from level 1 at start + 5 s, then sends good samples until the adapter goes back up,
// and checks the moment it does.
TEST(Adapter, ALevelThatFailedIsNotTriedAgainFor600Seconds)
{
    Adapter adapter(1);
    const std::chrono::nanoseconds start = 3600s;
    const auto bad = fps(10);
    const auto good = fps(30);
    EXPECT_EQ(adapter.judge(30, bad.receiver, 50, start), std::nullopt);
    EXPECT_EQ(adapter.judge(30, bad.receiver, 50, start + 5s),
              (Change{2, "the receiver shows 10 of 30 frames a second"}));

    std::optional<Change> up;
    std::chrono::nanoseconds at = start + 5s;
    // The bound ends the loop if the adapter never rises; it lies far beyond the hold, so it
    // cannot cut a correct run short.
    while (!up && at < start + 2000s) {
        at += 5s;
        up = adapter.judge(30, good.receiver, 50, at);
    }
    EXPECT_EQ(up, (Change{1, "steady for 30 seconds"}));
    // The hold runs from the step down, not from the first bad sample. Good samples during it
    // still count, so the rise comes at the very moment it ends and not six samples later.
    EXPECT_EQ(at, start + 5s + Adapter::failedHold) << "the first good sample once the hold ends";
}

// Fails levels 0 and 1 one after the other, then offers level 2 six good samples. That would
// normally earn a rise, but the level above failed at 15 s.
TEST(Adapter, TheHoldKeepsOnlyTheLevelThatFailed)
{
    Adapter adapter(0);
    const auto bad = fps(10);
    adapter.judge(30, bad.receiver, 50, 0s);
    adapter.judge(30, bad.receiver, 50, 5s); // failed at 0, now at 1
    adapter.judge(30, bad.receiver, 50, 10s);
    adapter.judge(30, bad.receiver, 50, 15s); // failed at 1, now at 2
    std::optional<Change> up;
    for (int sample = 0; sample < 6; ++sample) {
        // Each round overwrites the last, which leaves the verdict of the sixth sample at 45 s,
        // the one that would bring the rise without a hold.
        up = adapter.judge(30, fps(30).receiver, 50, 20s + sample * 5s);
    }
    EXPECT_EQ(up, std::nullopt) << "level 1 failed within 600 s";
}

// Start levels outside the ladder are brought to its nearest end: -3 becomes 0 and 9 becomes 4.
TEST(Adapter, StartsAtALevelOfTheLadder)
{
    EXPECT_EQ(Adapter(-3).level, 0);
    EXPECT_EQ(Adapter(9).level, 4);
    EXPECT_EQ(Adapter::ladder[2].name, "three quarters size");
    // A divisor, not a factor: three quarters size is a division by 4/3, so 1280 becomes 960. The
    // comparison is exact to the last bit.
    EXPECT_EQ(Adapter::ladder[2].scaleDown, 1.3333333333333333);
}

struct MotionCase
{
    std::string name;
    int framesPerSecond;
    // Frames captured in each successive second.
    std::vector<int> captured;
    // True where motion starts, false where it settles, empty where nothing changes.
    std::vector<std::optional<bool>> verdicts;
};

class Motion : public testing::TestWithParam<MotionCase>
{};

// Each case starts with a fresh profile, which counts as still: quiet seconds at the start give no
// verdict.
TEST_P(Motion, StartsAfterTwoBusySecondsAndSettlesAfterThreeQuietOnes)
{
    MotionProfile profile;
    std::vector<std::optional<bool>> verdicts;
    for (const int captured : GetParam().captured) {
        verdicts.push_back(profile.judge(captured, GetParam().framesPerSecond));
    }
    EXPECT_EQ(verdicts, GetParam().verdicts);
}

// Keeps "no verdict" easy to tell from false, which is a verdict of its own.
constexpr std::nullopt_t unchanged = std::nullopt;

// At 30 frames a second, 15 captured is busy and 10 is quiet; 11 to 14 is neither. So 20, 12, 20,
// 20 starts motion at the fourth second, because the 12 wipes out the first busy one. The limits
// follow the rate, 30 and 20 at 60 and 8 and 5 at 15, but at 10 frames a second they are 8 and 4.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    Motion,
    testing::Values(MotionCase{"thirtyMovesThenSettles",
                               30,
                               {20, 20, 5, 5, 5},
                               {unchanged, true, unchanged, unchanged, false}},
                    MotionCase{"thirtyAtItsLimits",
                               30,
                               {15, 15, 11, 10, 10, 10},
                               {unchanged, true, unchanged, unchanged, unchanged, false}},
                    MotionCase{
                        "sixtyAtItsLimits",
                        60,
                        {29, 30, 30, 21, 20, 20, 20},
                        {unchanged, unchanged, true, unchanged, unchanged, unchanged, false}},
                    MotionCase{"fifteenIsBusyFromEight",
                               15,
                               {8, 8, 6, 5, 5, 5},
                               {unchanged, true, unchanged, unchanged, unchanged, false}},
                    MotionCase{"tenUsesFixedCounts",
                               10,
                               {8, 8, 5, 4, 4, 4},
                               {unchanged, true, unchanged, unchanged, unchanged, false}},
                    MotionCase{"aNeutralSecondStartsTheCountAgain",
                               30,
                               {20, 12, 20, 20},
                               {unchanged, unchanged, unchanged, true}},
                    MotionCase{"busyWhileMovingSaysNothing",
                               30,
                               {20, 20, 20, 20},
                               {unchanged, true, unchanged, unchanged}},
                    MotionCase{"quietWhileStillSaysNothing",
                               30,
                               {0, 0, 0, 0},
                               {unchanged, unchanged, unchanged, unchanged}}),
    CaseName());

} // namespace
