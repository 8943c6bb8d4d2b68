// The scripted session that the model's flows are tested with: its start ends when the test says
// and as it says, its confirmation waits for the owner, and it reports the calls made on it.
#include <gtest/gtest.h>

#include "TolvoStream/session/StreamSession.h"
#include "core/Detached.h"
#include "core/OneShot.h"
#include "support/ModelFakes.h"

namespace {

// Runs the session's start and records how it ended.
QCoro::Task<> startAndRecord(std::shared_ptr<Session> session, std::string *ended)
{
    // The task is detached by its caller, so an exception could not be caught there; it is turned
    // into text here instead. The session is held by value, which keeps it alive while the start
    // is suspended, and the string behind the pointer must live until the start ends.
    try {
        co_await session->start();
        *ended = "returned";
    } catch (const StreamSession::Cancelled &) {
        *ended = "cancelled";
    } catch (const StreamSession::Failure &failure) {
        *ended = std::string("failed: ") + failure.what();
    }
}

// Each case leaves the start pending, ends it with one outcome, and compares both the recorded
// text and whether the session counts as running. Only a start that returns leaves it running.
TEST(FakeSession, StartEndsWhenAndAsTheTestSays)
{
    struct Case
    {
        FakeSession::Outcome outcome;
        std::string ended;
        bool running;
    };

    for (const Case &c :
         {Case{FakeSession::Outcome::returns, "returned", true},
          Case{FakeSession::Outcome::cancelled, "cancelled", false},
          Case{FakeSession::Outcome::fails, "failed: the car screen went away", false}}) {
        FakeSessionFactory factory;
        factory.prepare = [](FakeSession &session) {
            // With no outcome set, the start has nothing to end with and waits for finishStart.
            // The hook has to be in place before the factory makes the session.
            session.startOutcome.reset();
        };
        std::shared_ptr<Session> session = factory.make(SessionOptions("ABC123"));
        std::string ended;
        // Runs the coroutine up to its first suspension and comes back. A string that is still
        // empty therefore shows that the start is waiting.
        detach(startAndRecord(session, &ended), "the start");
        EXPECT_EQ(ended, "") << "the start did not wait";
        factory.made.front()->finishStart(c.outcome);
        // Read straight after finishStart with no event loop in between, so finishing must resume
        // the waiting coroutine before it returns.
        EXPECT_EQ(ended, c.ended);
        EXPECT_EQ(session->isRunning(), c.running);
        EXPECT_EQ(factory.options.front().room, "ABC123");
    }
}

TEST(FakeSession, TheConfirmationWaitsForTheOwner)
{
    FakeSession session;
    OneShot<bool> answer;
    std::string asked;
    session.setCallbacks({.onLog = {},
                          .onChange = {},
                          .confirm = [&](std::string number) -> QCoro::Task<bool> {
                              // Noted before the wait, so the test can see the number while the
                              // question is still open. A wait that ends without a value counts as
                              // a refusal.
                              asked = number;
                              co_return (co_await answer.wait()).value_or(false);
                          },
                          .onEnded = {},
                          .onNotice = {},
                          .onWillEnd = {}});
    session.askToConfirm("123 456");
    EXPECT_EQ(asked, "123 456");
    // The question has been asked but nothing may be recorded until the owner answers; firing the
    // one-shot then delivers the answer at once.
    EXPECT_TRUE(session.confirmAnswers.empty());
    answer.fire(true);
    EXPECT_EQ(session.confirmAnswers, std::vector<bool>{true});
}

} // namespace
