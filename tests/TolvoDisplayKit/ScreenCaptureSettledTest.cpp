/*
 * Checks how ScreenCapture::settled() waits for a display to reach an expected width. It asks for
 * the shareable content every 200 ms and answers true after two matching polls in a row, or false
 * after 15 polls. The simulated service plays back a script of answers, and virtual time makes
 * both the number of queries and the time spent exact.
 */
#include "CaptureFixture.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;

enum class Poll {
    right, // the display at the expected width
    narrower,
    missing,
    failing,
};

struct SettleCase
{
    std::string name;
    std::vector<Poll> polls; // the last one repeats
    bool settled = false;
    int queries = 0;
    std::chrono::milliseconds elapsed{};
};

// The missing case lists a display of the right width under another id, so matching by width alone
// would wrongly succeed.
ShareableContent answer(Poll poll, DisplayId display)
{
    switch (poll) {
    case Poll::right:
        return {{{display, 1920, 1200}}, std::nullopt};
    case Poll::narrower:
        return {{{display, 1280, 732}}, std::nullopt};
    case Poll::missing:
        return {{{3, 1920, 1200}}, std::nullopt};
    case Poll::failing:
        return {{}, "no X server"};
    }
    return {};
}

// Success comes right at the second match, after one wait fewer than there were polls: 4 polls
// take 3 × 200 = 600 ms, and 15 take 2800 ms. Giving up includes the wait after the last poll, 15
// × 200 = 3000 ms. A failed query or a missing display breaks the row, so the first match no
// longer counts.
std::vector<SettleCase> settleCases()
{
    using enum Poll;
    return {
        {"RightTwiceAtOnce", {right}, true, 2, 200ms},
        {"RightAfterAResize", {narrower, narrower, right}, true, 4, 600ms},
        {"NeverRight", {narrower}, false, 15, 3000ms},
        {"RightOnEveryOtherPollOnly",
         {right,
          narrower,
          right,
          narrower,
          right,
          narrower,
          right,
          narrower,
          right,
          narrower,
          right,
          narrower,
          right,
          narrower,
          right},
         false,
         15,
         3000ms},
        {"AFailedQueryIsNoMatch", {right, failing, right, right}, true, 4, 600ms},
        {"AMissingDisplayIsNoMatch", {right, missing, right, right}, true, 4, 600ms},
        {"MatchOnTheLastTwoPollsIsInTime",
         {narrower,
          narrower,
          narrower,
          narrower,
          narrower,
          narrower,
          narrower,
          narrower,
          narrower,
          narrower,
          narrower,
          narrower,
          narrower,
          right,
          right},
         true,
         15,
         2800ms},
    };
}

class Settled : public CaptureFixture, public testing::WithParamInterface<SettleCase>
{};

TEST_P(Settled, AnswersAfterTwoMatchingPollsInARow)
{
    const SettleCase &settle = GetParam();
    for (std::size_t i = 0; i < settle.polls.size(); ++i) {
        sim.scripted.push_back(answer(settle.polls[i], display));
    }
    // Answers the queries that come after the script has run out, which is how the last poll
    // repeats.
    sim.content = answer(settle.polls.back(), display);
    std::optional<bool> result;
    // The lambda needs a name: the coroutine reaches its captures through the lambda object, which
    // must live until the coroutine ends.
    auto record = [&]() -> QCoro::Task<> {
        result = co_await ScreenCapture::settled(platform(), display, 1920);
    };
    QCoro::Task<> running = record();
    time.runUntilIdle(10s);

    // Stays empty if the wait did not finish within the 10 s of virtual time, well above the 3 s
    // limit.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, settle.settled);
    EXPECT_EQ(sim.queries, settle.queries);
    EXPECT_EQ(time.elapsed(), settle.elapsed);
}

INSTANTIATE_TEST_SUITE_P(ScreenCapture, Settled, testing::ValuesIn(settleCases()), CaseName());

} // namespace
