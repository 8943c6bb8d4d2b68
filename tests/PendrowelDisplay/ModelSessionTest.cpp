// Starting, following and stopping a session through the model, on scripted sessions in virtual
// time: the published fields a session moves, a failure's sentence, sleep and quitting. The
// session control's own rules are in SessionControlTest.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PendrowelDisplay/model/Model.h"
#include "TolvoStream/link/LinkedScreens.h"
#include "core/Base64.h"
#include "core/ServiceOrigin.h"
#include "support/ModelFixture.h"

namespace {

using namespace std::chrono_literals;
using Outcome = FakeSession::Outcome;

class ModelSession : public testing::Test
{
protected:
    ~ModelSession() override { fixture.settle(model); }

    ModelSession()
    {
        fixture.defaults->set(StoredSettings::setupDoneKey, true);
        // Every start waits until the test ends it.
        fixture.sessions.prepare = [](FakeSession &session) {
            // Clearing the outcome makes each new session's start wait for finishStart, so a test
            // can look at the model between the two.
            session.startOutcome.reset();
        };
    }

    // The newest session. Each start makes another, so ask again after a start instead of keeping
    // the reference from before it.
    FakeSession &last() { return *fixture.sessions.made.back(); }

    ModelFixture fixture;
    std::unique_ptr<Model> model = std::make_unique<Model>(fixture.services());
};

TEST_F(ModelSession, PassesThroughTheStatesOfOneSession)
{
    fixture.storeChannel();
    // Set before the start because the options are handed over when the session is made. The two
    // values after it are there to be cleared by the start.
    model->setTestPicture(true);
    model->setShowCodeEntry(true);
    model->setWaitingRoom("ABC123");
    model->start("ABC123", true);
    ASSERT_EQ(fixture.sessions.made.size(), 1U);
    EXPECT_TRUE(fixture.sessions.options.front().testPicture);
    EXPECT_FALSE(model->showCodeEntry());
    EXPECT_EQ(model->waitingRoom(), std::nullopt);
    EXPECT_EQ(model->status(), "Connecting");
    // Busy and running are separate: while the start is pending only busy is true, once it returns
    // only running is, and after the stop neither.
    EXPECT_TRUE(model->busy());
    EXPECT_FALSE(model->running());
    EXPECT_EQ(fixture.sleepDelaysHeld(), 1U) << "a session holds back sleep";

    last().finishStart(Outcome::returns);
    EXPECT_EQ(model->status(), "Waiting for the first numbers");
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(model->running());

    // Changing the figures tells the model nothing until onChange is called. A width of 0 means
    // that no picture has gone out, so the status must not move yet.
    last().figures.width = 0;
    last().callbacks.onChange();
    EXPECT_EQ(model->status(), "Waiting for the first numbers") << "no picture yet";

    last().figures.width = 1280;
    last().summaryLine = "1280 × 720, 30 fps";
    last().callbacks.onChange();
    EXPECT_EQ(model->status(), "Sending to your car");
    EXPECT_EQ(model->detail(), "1280 × 720, 30 fps");
    EXPECT_EQ(model->numbers().width, 1280);
    // The phone has been told once, for the first real width; the earlier change with width 0 said
    // nothing.
    EXPECT_EQ(fixture.links.said, std::vector<std::string>{"sending"});

    // Keeps the stop pending until finishStop. The text given to stop becomes the status only
    // then, so the old status stands in the meantime.
    last().holdStop = true;
    model->stop("Not sending");
    EXPECT_TRUE(model->busy());
    EXPECT_EQ(model->status(), "Sending to your car") << "unchanged while stopping";
    last().finishStop();
    EXPECT_EQ(model->status(), "Not sending");
    EXPECT_EQ(model->detail(), "");
    EXPECT_FALSE(model->busy());
    EXPECT_FALSE(model->running());
    EXPECT_EQ(fixture.sleepDelaysHeld(), 0U);
}

// Three starts run on one model, so each failure must also leave it able to start again.
TEST_F(ModelSession, FailedStartsReadAsTheirSentence)
{
    model->start("ABC123", false);
    last().finishStart(Outcome::unreachable);
    EXPECT_EQ(model->status(), "Could not start");
    // The host is worked out from the origin the program itself uses, so the test holds whichever
    // service is configured.
    EXPECT_EQ(model->detail(),
              "Could not reach " + hostOf(serviceOrigin())
                  + ". Check the internet connection, then try again.");
    EXPECT_EQ(fixture.sleepDelaysHeld(), 0U) << "the failed session was kept";

    model->start("ABC123", false);
    // Set before finishStart, since this is the text that the failing start ends with.
    last().failure = "the car screen went away";
    last().finishStart(Outcome::fails);
    EXPECT_EQ(model->detail(), "the car screen went away");

    // A cancelled start is not an error. It returns to the idle status and clears the detail that
    // the failure before it left behind.
    model->start("ABC123", false);
    last().finishStart(Outcome::cancelled);
    EXPECT_EQ(model->status(), "Not sending");
    EXPECT_EQ(model->detail(), "");
}

TEST_F(ModelSession, GoingToSleepStopsTheSessionBeforeLettingSleepGo)
{
    model->start("ABC123", false);
    last().finishStart(Outcome::returns);
    last().holdStop = true;
    Q_EMIT fixture.system.willSleep();
    // The delay taken for the session is still held while the stop is pending. Released any
    // earlier, the computer could sleep before the session had ended.
    EXPECT_EQ(fixture.sleepDelaysHeld(), 1U) << "sleep went ahead before the stop finished";
    last().finishStop();
    EXPECT_EQ(fixture.sleepDelaysHeld(), 0U);
    EXPECT_EQ(model->status(), "Display ended because the computer went to sleep");
}

TEST_F(ModelSession, QuittingStopsTheSessionFirst)
{
    // Without a session there is nothing to wait for, so the desktop is told to terminate at once.
    // The fake only counts the request, which lets the same model quit again below.
    model->quit();
    EXPECT_EQ(fixture.desktop.terminated, 1);

    model->start("ABC123", true);
    last().askToConfirm("123 456");
    last().holdStop = true;
    // Quits while both the start and the question are open. The question is answered with no
    // straight away, but the second termination waits for the stop: the count stays 1 until
    // finishStop makes it 2.
    model->quit();
    EXPECT_EQ(last().confirmAnswers, std::vector<bool>{false});
    EXPECT_EQ(fixture.desktop.terminated, 1);
    last().finishStop();
    EXPECT_EQ(fixture.desktop.terminated, 2);
}

} // namespace
