// A start's stages driven on their own: the parts a session would own, its held objects and a
// stand-in for the session's calls, with the car's part played as in the session's start tests.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "SessionStartFixture.h"
#include "TolvoStream/session/CaptureWatch.h"
#include "TolvoStream/session/CarListener.h"
#include "TolvoStream/session/PictureControl.h"
#include "TolvoStream/session/StartSequence.h"
#include "TolvoStream/session/StatisticsLoop.h"
#include "core/TaskCancelled.h"
#include "platform/rtc/PeerConnection.h"

namespace {

// Stands in for the session: it owns the objects a start works on and records in `said` what the
// stages report, so a test can drive a StartSequence directly. A test calls run() once, then plays
// the outside events that let the suspended stages go on.
class StartSequenceTest : public SessionStartTest
{
protected:
    StartSequence::Session calls()
    {
        // The callbacks capture `this`, so they read the fixture at the moment they are called: a
        // test that clears `current` after run() changes what the stages see at their next check.
        // The tests read `held` and `numbers` afterwards as the stages' output.
        return {.platform = m_platform,
                .options = options,
                .held = held,
                .numbers = numbers,
                .watch = watch,
                .picture = picture,
                .statistics = statistics,
                .car = car,
                .confirm = confirm,
                .holder = holder,
                .current = [this] { return current; },
                .log = [this](std::string_view message) { said.emplace_back(message); },
                .logOutside =
                    [this](std::string_view message, std::string_view outside) {
                        said.push_back(std::string(message) + std::string(outside));
                    },
                .send = [](ToCar, const Json &) {},
                .watchLink = [this](Link &) { said.emplace_back("watch link"); },
                .displayRemoved = [](std::weak_ptr<VirtualDisplay>) {},
                .deviceStopped = [](std::string) {},
                .mediaFlows = [this] { said.emplace_back("media flows"); },
                .listenToCar =
                    [this] {
                        said.emplace_back("listen to car");
                    }};
    }

    // Runs the stages in a task of their own, as the session's start does.
    void run()
    {
        sequence = std::make_unique<StartSequence>(calls(), CancelToken());
        // The coroutine gets its objects as parameters, not captures. The lambda is a temporary
        // that dies at the end of this statement, while the coroutine outlives it once the stages
        // suspend; parameters are kept in the coroutine frame, captures would dangle.
        task.emplace(
            [](StartSequence &stages, std::exception_ptr &failed, bool &done) -> QCoro::Task<> {
                try {
                    co_await stages.run();
                } catch (...) {
                    // Kept for the test to rethrow; nothing awaits this task, so an exception left
                    // in it would not reach a check.
                    failed = std::current_exception();
                }
                // Set after success and failure alike, so `stagesFailure` has to be read along
                // with it.
                done = true;
            }(*sequence, stagesFailure, stagesEnded));
        time.runPosted();
    }

    // Compares the first occurrence of each message. A message that was not said gives false, so a
    // missing step fails the same check as a wrong order: with {"watch link", "media flows"},
    // asking for "media flows" before "listen to car" is false.
    bool saidBefore(const std::string &first, const std::string &second) const
    {
        const auto one = std::ranges::find(said, first);
        const auto two = std::ranges::find(said, second);
        return one != said.end() && two != said.end() && one < two;
    }

    SessionPlatform m_platform = platform();
    SessionHeld held;
    SessionNumbers numbers;
    std::function<QCoro::Task<bool>(std::string)> confirm = [](std::string) -> QCoro::Task<bool> {
        co_return true;
    };
    std::shared_ptr<int> holder = std::make_shared<int>();
    bool current = true;
    std::vector<std::string> said;

    PictureControl picture{options, [](std::string_view) {
                           }};
    CaptureWatch watch{{time, time, displays, captures, testPicture},
                       options,
                       {.running = [] { return true; },
                        .carriesOn = [] { return true; },
                        .live = [] { return false; },
                        .endByItself = [](std::string) -> QCoro::Task<> { co_return; },
                        .log = [](std::string_view) {},
                        .notice = [](std::string_view) {},
                        .releaseButton = [] {},
                        .restartPointer =
                            [] {
                            }}};
    // carriesOn answers false, the answer that ends a loop's pings and readings, so this loop adds
    // none to a test's timeline.
    StatisticsLoop statistics{
        time,
        time,
        PhonePathWatch(interfaces, {}),
        {.carriesOn = [] { return false; },
         .checkScreen = []() -> QCoro::Task<> { co_return; },
         .captured = [](int) {},
         .ping = [](const std::string &) {},
         .readStatistics = []() -> QCoro::Task<std::optional<rtc::StatsReport>> {
             co_return std::nullopt;
         },
         .numbers = [] { return SessionNumbers(); },
         .figures = [](SessionNumbers) {},
         .log =
             [](std::string_view) {
             }}};
    CarListener car{time, {displays, pointer, time}, options.matchWindow, {}};

    std::unique_ptr<StartSequence> sequence;
    std::optional<QCoro::Task<>> task;
    std::exception_ptr stagesFailure;
    bool stagesEnded = false;
};

TEST_F(StartSequenceTest, StagesHandTheSessionItsConnectionAndGoLiveInOrder)
{
    // Returns with the stages suspended; the calls after it play the events they wait for, in the
    // order a start needs them.
    run();
    settleDisplay();
    gathered();
    channelOpens();

    ASSERT_TRUE(stagesEnded);
    EXPECT_FALSE(stagesFailure);
    EXPECT_TRUE(held.factory && held.connection && held.channel && held.link);
    EXPECT_EQ(numbers.verifiedBy, "check number");
    EXPECT_TRUE(saidBefore("watch link", "media flows"));
    EXPECT_TRUE(saidBefore("media flows", "listen to car"));
}

TEST_F(StartSequenceTest, AStartTheSessionLeftBehindEndsCancelledAtItsNextCheck)
{
    run();
    // Flipped while the stages are suspended, so they find it only when the settled display wakes
    // them.
    current = false; // the session stopped, or began another start
    settleDisplay();

    // Checked first because a start that is still waiting has no exception stored to rethrow.
    ASSERT_TRUE(stagesEnded);
    EXPECT_THROW(std::rethrow_exception(stagesFailure), SessionCancelled);
    EXPECT_FALSE(held.factory); // no stage after the wait ran
}

} // namespace
