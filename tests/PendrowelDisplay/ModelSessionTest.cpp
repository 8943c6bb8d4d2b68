// Starting, following and stopping a session through the model, on scripted sessions in virtual
// time: the states a session passes through, the options a start fills in, its refusals, the
// owner's answer to the check number, notices, and the races between starts and stops.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PendrowelDisplay/Model.h"
#include "TolvoStream/LinkedScreens.h"
#include "core/Base64.h"
#include "core/ServiceOrigin.h"
#include "support/CaseName.h"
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
            session.startOutcome.reset();
        };
    }

    FakeSession &last() { return *fixture.sessions.made.back(); }

    void storeChannel()
    {
        fixture.secrets.put(std::string(LinkedScreens::keychainService),
                            std::string(LinkedScreens::channelAccount),
                            toBytes(base64Encode(Bytes(32, 7))));
    }

    std::size_t sleepDelaysHeld() const
    {
        std::size_t held = 0;
        for (const auto &hold : fixture.system.holds) {
            held += hold->kind == "sleep delay" && !hold->dropped ? 1 : 0;
        }
        return held;
    }

    ModelFixture fixture;
    std::unique_ptr<Model> model = std::make_unique<Model>(fixture.services());
};

TEST_F(ModelSession, PassesThroughTheStatesOfOneSession)
{
    model->start("ABC123", true);
    ASSERT_EQ(fixture.sessions.made.size(), 1U);
    EXPECT_EQ(model->status(), "Connecting");
    EXPECT_TRUE(model->busy());
    EXPECT_FALSE(model->running());
    EXPECT_EQ(sleepDelaysHeld(), 1U) << "a session holds back sleep";

    last().finishStart(Outcome::returns);
    EXPECT_EQ(model->status(), "Waiting for the first numbers");
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(model->running());

    last().figures.width = 0;
    last().callbacks.onChange();
    EXPECT_EQ(model->status(), "Waiting for the first numbers") << "no picture yet";

    last().figures.width = 1280;
    last().summaryLine = "1280 × 720, 30 fps";
    last().callbacks.onChange();
    EXPECT_EQ(model->status(), "Sending to your car");
    EXPECT_EQ(model->detail(), "1280 × 720, 30 fps");
    EXPECT_EQ(model->numbers().width, 1280);

    last().holdStop = true;
    model->stop("Not sending");
    EXPECT_TRUE(model->busy());
    EXPECT_EQ(model->status(), "Sending to your car") << "unchanged while stopping";
    last().finishStop();
    EXPECT_EQ(model->status(), "Not sending");
    EXPECT_EQ(model->detail(), "");
    EXPECT_FALSE(model->busy());
    EXPECT_FALSE(model->running());
    EXPECT_EQ(model->session, nullptr);
    EXPECT_EQ(sleepDelaysHeld(), 0U);
}

// A session calls itself running as soon as its start begins; the menu must not say "Live" for
// a start that may still fail (a wrong code polls for minutes before it does).
TEST_F(ModelSession, AStartUnderWayIsNotLiveThoughTheSessionSaysItRuns)
{
    model->start("ABC123", false);
    last().running = true;
    last().figures.width = 1280;
    last().callbacks.onChange();
    EXPECT_FALSE(model->running());
    EXPECT_TRUE(model->busy());
    EXPECT_EQ(model->status(), "Connecting");

    last().running = false; // as a session whose start failed
    last().finishStart(Outcome::fails);
    EXPECT_FALSE(model->running());
    EXPECT_EQ(model->status(), "Could not start");
    EXPECT_EQ(model->detail(), "the car screen went away");

    model->start("ABC123", false);
    last().running = true;
    last().callbacks.onChange();
    EXPECT_FALSE(model->running());
    last().finishStart(Outcome::returns);
    EXPECT_TRUE(model->running()) << "live once the start is through";
    last().figures.width = 1280;
    last().callbacks.onChange();
    EXPECT_EQ(model->status(), "Sending to your car");
}

struct OptionsCase
{
    std::string name;
    Model::Picture picture;
    bool onDevice;
    int scale;
    int startLevel;
    bool adapt;
};

class ModelSessionOptions : public ModelSession, public testing::WithParamInterface<OptionsCase>
{};

TEST_P(ModelSessionOptions, FillTheOptionsFromTheSettings)
{
    const OptionsCase &expected = GetParam();
    fixture.captureDevices.devices = {SimCaptureDevices::Device{.info = {.id = "cam-1",
                                                                         .name = "Cam Link 4K",
                                                                         .modelID = "",
                                                                         .connected = true,
                                                                         .hasVideo = true}}};
    fixture.defaults->set(StoredSettings::softStartKey, true);
    model->setPicture(expected.picture);
    model->setRelayOnly(true);
    model->setTestPicture(true);
    model->setAcceptTouch(true);
    model->setMatchWindow(true);
    model->setSound(true);
    model->setSourceID(expected.onDevice ? "cam-1" : "");
    model->setShowCodeEntry(true);
    model->setWaitingRoom("ABC123");

    model->start("ABC123", true);

    ASSERT_EQ(fixture.sessions.options.size(), 1U);
    const SessionOptions &options = fixture.sessions.options.front();
    EXPECT_EQ(options.room, "ABC123");
    EXPECT_EQ(options.scale, expected.scale);
    EXPECT_EQ(options.startLevel, expected.startLevel);
    EXPECT_EQ(options.adapt, expected.adapt);
    EXPECT_TRUE(options.softStart);
    EXPECT_TRUE(options.relayOnly);
    EXPECT_TRUE(options.sound);
    EXPECT_TRUE(options.requireProof);
    if (expected.onDevice) {
        EXPECT_EQ(options.source, SessionOptions::Source::device("cam-1"));
        EXPECT_EQ(options.framesPerSecond, 60);
        EXPECT_FALSE(options.matchWindow);
        EXPECT_FALSE(options.testPicture);
        EXPECT_FALSE(options.acceptTouch);
        EXPECT_EQ(model->sendingDevice(), "Cam Link 4K");
    } else {
        EXPECT_EQ(options.source, SessionOptions::Source::display());
        EXPECT_EQ(options.framesPerSecond, SessionOptions("").framesPerSecond);
        EXPECT_TRUE(options.matchWindow);
        EXPECT_TRUE(options.testPicture);
        EXPECT_TRUE(options.acceptTouch);
        EXPECT_EQ(model->sendingDevice(), std::nullopt);
    }
    EXPECT_FALSE(model->showCodeEntry());
    EXPECT_EQ(model->waitingRoom(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    ModelSessionOptions,
    testing::Values(OptionsCase{"automaticDisplay", Model::Picture::automatic, false, 2, 3, true},
                    OptionsCase{"smoothDisplay", Model::Picture::smooth, false, 1, 0, true},
                    OptionsCase{"sharpDisplay", Model::Picture::sharp, false, 2, 0, false},
                    OptionsCase{"automaticDevice", Model::Picture::automatic, true, 2, 3, true},
                    OptionsCase{"sharpDevice", Model::Picture::sharp, true, 2, 0, false}),
    CaseName());

TEST_F(ModelSession, RefusedStartsChangeNothing)
{
    model->start("ABC12", true);
    model->start("ABC1234", true);
    model->setUpdating(true);
    model->start("ABC123", true);
    EXPECT_TRUE(fixture.sessions.made.empty());
    EXPECT_EQ(model->status(), "Not sending");

    model->setUpdating(false);
    model->start("ÄBC12Ö", true);
    EXPECT_EQ(fixture.sessions.made.size(), 1U) << "six characters, eight bytes";
    model->start("XYZ789", true);
    EXPECT_EQ(fixture.sessions.made.size(), 1U) << "a start is under way";
}

TEST_F(ModelSession, AnUnpluggedDeviceCannotStart)
{
    model->setSourceID("cam-gone");
    model->start("ABC123", false);
    EXPECT_TRUE(fixture.sessions.made.empty());
    EXPECT_EQ(model->status(), "Could not start");
    EXPECT_EQ(model->detail(),
              "The capture device is not connected. Plug it in, or choose the extra display "
              "under Settings, Display.");
    EXPECT_FALSE(model->busy());
}

TEST_F(ModelSession, TouchWithoutPermissionIsMarkedRefused)
{
    model->setAcceptTouch(true);
    fixture.pointerEvents.trusted = false;
    model->start("ABC123", false);
    EXPECT_TRUE(model->touchRefused());
    EXPECT_TRUE(fixture.sessions.options.back().acceptTouch);
}

TEST_F(ModelSession, ANoticeIsClearedTwentySecondsAfterTheLatest)
{
    model->start("ABC123", false);
    last().callbacks.onNotice("first");
    fixture.time.advance(10s);
    last().callbacks.onNotice("second");
    fixture.time.advance(10s);
    EXPECT_EQ(model->notice(), "second") << "the first notice's clear removed the second";
    fixture.time.advance(10s);
    EXPECT_EQ(model->notice(), std::nullopt);
}

TEST_F(ModelSession, ThePhoneHearsSendingOncePerStartAndOnlyWithAKey)
{
    for (const bool keyStored : {false, true}) {
        SCOPED_TRACE(keyStored);
        if (keyStored) {
            storeChannel();
        }
        model->start("ABC123", false);
        last().finishStart(Outcome::returns);
        last().figures.width = 800;
        for (int change = 0; change < 3; ++change) {
            last().callbacks.onChange();
        }
        EXPECT_EQ(fixture.links.said,
                  keyStored ? std::vector<std::string>{"sending"} : std::vector<std::string>{});
        model->stop("Not sending");
    }
    model->start("ABC123", false);
    last().finishStart(Outcome::returns);
    last().figures.width = 800;
    last().callbacks.onChange();
    EXPECT_EQ(fixture.links.said, (std::vector<std::string>{"sending", "sending"}))
        << "a new start tells the phone again";
}

TEST_F(ModelSession, TheOwnersAnswerReachesTheSessionOnce)
{
    model->start("ABC123", true);
    last().askToConfirm("123 456");
    EXPECT_EQ(model->checkNumber(), "123 456");
    EXPECT_EQ(model->status(), "Compare the number");

    model->answer(true);
    model->answer(true);
    fixture.time.runPosted();
    EXPECT_EQ(last().confirmAnswers, std::vector<bool>{true});
    EXPECT_EQ(model->checkNumber(), std::nullopt);
}

TEST_F(ModelSession, AStopWhileComparingAnswersNoThenShowsTheReason)
{
    model->start("ABC123", true);
    last().askToConfirm("123 456");
    last().holdStop = true;
    model->stop("Not sending");
    EXPECT_EQ(last().confirmAnswers, std::vector<bool>{false});
    EXPECT_EQ(model->status(), "Compare the number");
    last().finishStop();
    last().finishStart(Outcome::cancelled);
    EXPECT_EQ(model->status(), "Not sending");
    EXPECT_FALSE(model->busy());
}

TEST_F(ModelSession, ASessionEndingByItselfWhileComparingGetsNo)
{
    model->start("ABC123", true);
    FakeSession &session = last();
    session.askToConfirm("123 456");
    session.callbacks.onEnded("The car's screen closed");
    fixture.time.runPosted();
    EXPECT_EQ(session.confirmAnswers, std::vector<bool>{false}) << "left waiting forever";
    EXPECT_EQ(model->status(), "The car's screen closed");
    EXPECT_EQ(model->checkNumber(), std::nullopt);
    EXPECT_EQ(model->session, nullptr);
    EXPECT_EQ(sleepDelaysHeld(), 0U);
}

TEST_F(ModelSession, AReplacedConfirmationIsAnsweredNo)
{
    model->start("ABC123", true);
    last().askToConfirm("111 111");
    last().askToConfirm("222 222");
    fixture.time.runPosted();
    EXPECT_EQ(last().confirmAnswers, std::vector<bool>{false});
    model->answer(true);
    EXPECT_EQ(last().confirmAnswers, (std::vector<bool>{false, true}));
}

TEST_F(ModelSession, FailedStartsReadAsTheirSentence)
{
    model->start("ABC123", false);
    last().finishStart(Outcome::unreachable);
    EXPECT_EQ(model->status(), "Could not start");
    EXPECT_EQ(model->detail(),
              "Could not reach " + hostOf(serviceOrigin())
                  + ". Check the internet connection, then try again.");
    EXPECT_EQ(model->session, nullptr);

    model->start("ABC123", false);
    last().failure = "the car screen went away";
    last().finishStart(Outcome::fails);
    EXPECT_EQ(model->detail(), "the car screen went away");

    model->start("ABC123", false);
    last().finishStart(Outcome::cancelled);
    EXPECT_EQ(model->status(), "Not sending");
    EXPECT_EQ(model->detail(), "");
}

TEST_F(ModelSession, AStartEndingLateLeavesANewerSessionAlone)
{
    model->start("ABC123", false);
    FakeSession &first = last();
    model->stop("Not sending"); // the fake's stop does not end its start
    EXPECT_FALSE(model->busy());

    model->start("XYZ789", false);
    FakeSession &second = last();
    ASSERT_NE(&first, &second);
    first.finishStart(Outcome::cancelled);
    EXPECT_TRUE(model->busy()) << "the old start cleared the newer one's busy";
    EXPECT_EQ(model->status(), "Connecting");
    EXPECT_EQ(model->session.get(), &second);

    model->start("QRS456", false);
    EXPECT_EQ(fixture.sessions.made.size(), 2U) << "a third start orphaned the second session";
    second.finishStart(Outcome::returns);
    EXPECT_EQ(model->status(), "Waiting for the first numbers");
}

TEST_F(ModelSession, AnOldSessionsLateEndOrStopLeavesANewerSessionAlone)
{
    model->start("ABC123", false);
    FakeSession &first = last();
    first.finishStart(Outcome::returns);
    first.holdStop = true;
    model->stop("Not sending");
    first.callbacks.onEnded("The car's screen closed"); // ends while its stop is still under way
    fixture.time.runPosted();
    ASSERT_FALSE(model->busy());

    model->start("XYZ789", false);
    FakeSession &second = last();
    ASSERT_NE(&first, &second);
    first.finishStop();
    first.callbacks.onEnded("The car's screen closed");
    fixture.time.runPosted();
    EXPECT_EQ(model->session.get(), &second);
    EXPECT_TRUE(model->busy()) << "the old session cleared the newer one's busy";
    EXPECT_EQ(model->status(), "Connecting");
    EXPECT_EQ(sleepDelaysHeld(), 1U);

    second.finishStart(Outcome::returns);
    EXPECT_EQ(model->status(), "Waiting for the first numbers");
}

TEST_F(ModelSession, AnOldSessionsLateChangeLeavesANewerSessionAlone)
{
    model->start("ABC123", false);
    FakeSession &first = last();
    first.finishStart(Outcome::returns);
    model->stop("Not sending");
    ASSERT_FALSE(model->running());

    model->start("XYZ789", false);
    FakeSession &second = last();
    ASSERT_NE(&first, &second);
    first.running = true;
    first.figures.width = 1280;
    first.figures.height = 720;
    first.callbacks.onChange();
    EXPECT_EQ(model->numbers(), SessionNumbers{}) << "the old session's figures reached the start";

    second.finishStart(Outcome::returns);
    ASSERT_TRUE(model->running());
    first.running = false;
    first.callbacks.onChange();
    EXPECT_TRUE(model->running()) << "the old session's change ended the newer one's state";
    EXPECT_EQ(model->numbers(), SessionNumbers{});
}

TEST_F(ModelSession, GoingToSleepStopsTheSessionBeforeLettingSleepGo)
{
    model->start("ABC123", false);
    last().finishStart(Outcome::returns);
    last().holdStop = true;
    Q_EMIT fixture.system.willSleep();
    EXPECT_EQ(sleepDelaysHeld(), 1U) << "sleep went ahead before the stop finished";
    last().finishStop();
    EXPECT_EQ(sleepDelaysHeld(), 0U);
    EXPECT_EQ(model->status(), "Display ended because the computer went to sleep");
}

TEST_F(ModelSession, QuittingStopsTheSessionFirst)
{
    model->quit();
    EXPECT_EQ(fixture.desktop.terminated, 1);

    model->start("ABC123", true);
    last().askToConfirm("123 456");
    last().holdStop = true;
    model->quit();
    EXPECT_EQ(last().confirmAnswers, std::vector<bool>{false});
    EXPECT_EQ(fixture.desktop.terminated, 1);
    last().finishStop();
    EXPECT_EQ(fixture.desktop.terminated, 2);
}

} // namespace
