// Session control alone, on scripted sessions in virtual time: the states a session passes
// through, the options a start fills in, its refusals, the owner's answer to the check number,
// notices, the phone told "sending", the races between starts and stops, the stored settings a
// running session takes, and what the screen lock and sleep do.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/model/SessionControl.h"
#include "PendrowelDisplay/model/StoredSettings.h"
#include "TolvoStream/link/LinkedScreens.h"
#include "core/Base64.h"
#include "support/CaseName.h"
#include "support/ModelFixture.h"

namespace {

using namespace std::chrono_literals;
using Outcome = FakeSession::Outcome;

// What the control showed through the model, as the model keeps it.
struct SessionShown
{
    bool running = false;
    bool busy = false;
    bool updating = false;
    bool testPicture = false;
    // The text before any start; tests of refused starts compare with it to show that nothing was
    // written.
    std::string status = "Not sending";
    std::string detail;
    std::optional<std::string> notice;
    std::optional<std::string> checkNumber;
    SessionNumbers numbers;
    std::optional<std::string> sendingDevice;
    bool touchRefused = false;
    int startsBegun = 0;
    int setupShown = 0;
    int standbyKept = 0;
    int standbyDropped = 0;
    std::vector<std::string> told;
    std::vector<std::string> logged;
};

// Runs a real SessionControl without a Model. The owner's functions read and write `shown`, the
// sessions are fakes whose starts and stops the test ends by hand, and time moves only when a test
// advances it. A typical test calls the control, fires a session's callbacks or finishes its
// start, then reads `shown`.
class SessionControlTest : public testing::Test
{
protected:
    SessionControlTest()
    {
        // Every start waits until the test ends it.
        fixture.sessions.prepare = [](FakeSession &session) {
            session.startOutcome.reset();
        };
    }

    // Ends what a test left open, so that no start or stop is still waiting when the members are
    // destroyed.
    ~SessionControlTest() override
    {
        for (const auto &session : fixture.sessions.made) {
            session->finishStart(Outcome::cancelled);
            session->finishStop();
        }
        // Long enough for the twenty-second clearing of a notice to run while the control still
        // exists.
        fixture.time.advance(10min);
        // Dropped by hand before the last posted work, so that leftovers run without the control
        // but with the fixture and `shown` still there.
        control.reset();
        fixture.time.runPosted();
    }

    // The newest session; at least one must have been made. The reference is to the session
    // itself, so tests can keep it while later starts add more.
    FakeSession &last() { return *fixture.sessions.made.back(); }

    // A session started and through its start.
    FakeSession &running()
    {
        // The second argument becomes the option requireProof; without it a session starts with no
        // comparison of numbers asked for.
        control->start("ABC123", false);
        last().finishStart(Outcome::returns);
        EXPECT_TRUE(shown.running);
        return last();
    }

    // Stands in for the model. The questions answer from the same fields the setters write, so the
    // control sees its own effects, and a test can also set a field such as `updating` by hand to
    // create a condition.
    SessionControl::Owner owner()
    {
        return {
            .running = [this] { return shown.running; },
            .busy = [this] { return shown.busy; },
            .updating = [this] { return shown.updating; },
            .testPicture = [this] { return shown.testPicture; },
            .setRunning = [this](bool on) { shown.running = on; },
            .setBusy = [this](bool on) { shown.busy = on; },
            .setStatus = [this](std::string status) { shown.status = std::move(status); },
            .setDetail = [this](std::string detail) { shown.detail = std::move(detail); },
            .setNotice =
                [this](std::optional<std::string> notice) { shown.notice = std::move(notice); },
            .setCheckNumber =
                [this](std::optional<std::string> number) {
                    shown.checkNumber = std::move(number);
                },
            .setNumbers = [this](SessionNumbers numbers) { shown.numbers = numbers; },
            .setSendingDevice =
                [this](std::optional<std::string> name) { shown.sendingDevice = std::move(name); },
            .setTouchRefused = [this](bool refused) { shown.touchRefused = refused; },
            .startBegan = [this] { ++shown.startsBegun; },
            .showSetup = [this] { ++shown.setupShown; },
            .keepStandby = [this] { ++shown.standbyKept; },
            .dropStandby = [this] { ++shown.standbyDropped; },
            .tell = [this](std::string kind) { shown.told.push_back(std::move(kind)); },
            .words =
                [](const std::exception_ptr &error) {
                    // The model's own wording, so tests can expect the text a user would read.
                    return Model::words(error, "https://pendrowel.example");
                },
            .log = [this](std::string_view line) { shown.logged.emplace_back(line); },
        };
    }

    // The order of these members matters. The services come from the fixture, and the control uses
    // everything above it, so it has to be built last and destroyed first.
    ModelFixture fixture;
    ModelServices services = fixture.services();
    StoredSettings stored{*fixture.defaults, true};
    LinkedScreens linked{fixture.secrets, *fixture.defaults};
    SessionShown shown;
    std::unique_ptr<SessionControl> control =
        std::make_unique<SessionControl>(services, stored, linked, owner());
};

// Follows one session from start to stop and checks after each step what the model was told. A
// start under way is busy but not running, a started one is running but not busy, and a stop under
// way is busy again.
TEST_F(SessionControlTest, PassesThroughTheStatesOfOneSession)
{
    control->start("ABC123", true);
    ASSERT_EQ(fixture.sessions.made.size(), 1U);
    EXPECT_EQ(shown.status, "Connecting");
    EXPECT_TRUE(shown.busy);
    EXPECT_FALSE(shown.running);
    EXPECT_EQ(shown.startsBegun, 1);
    EXPECT_EQ(control->session(), &last());
    EXPECT_EQ(fixture.sleepDelaysHeld(), 1U) << "a session holds back sleep";

    last().finishStart(Outcome::returns);
    EXPECT_EQ(shown.status, "Waiting for the first numbers");
    EXPECT_FALSE(shown.busy);
    EXPECT_TRUE(shown.running);
    EXPECT_EQ(shown.standbyDropped, 1) << "the extra display replaces the standby display";

    // A width of 0 means no picture has gone out, so a change alone must not turn the status to
    // "Sending to your car".
    last().figures.width = 0;
    last().callbacks.onChange();
    EXPECT_EQ(shown.status, "Waiting for the first numbers") << "no picture yet";

    last().figures.width = 1280;
    last().summaryLine = "1280 × 720, 30 fps";
    last().callbacks.onChange();
    EXPECT_EQ(shown.status, "Sending to your car");
    EXPECT_EQ(shown.detail, "1280 × 720, 30 fps");
    EXPECT_EQ(shown.numbers.width, 1280);

    // Makes the fake's stop wait for finishStop(), so the state in between can be checked.
    last().holdStop = true;
    control->stop("Not sending");
    EXPECT_TRUE(shown.busy);
    EXPECT_EQ(shown.standbyKept, 1) << "the standby display is taken before the extra one goes";
    EXPECT_EQ(shown.status, "Sending to your car") << "unchanged while stopping";
    last().finishStop();
    EXPECT_EQ(shown.status, "Not sending");
    EXPECT_EQ(shown.detail, "");
    EXPECT_FALSE(shown.busy);
    EXPECT_FALSE(shown.running);
    EXPECT_EQ(control->session(), nullptr);
    EXPECT_EQ(fixture.sleepDelaysHeld(), 0U);

    // The control has already let go of this session, yet the callback still asks for the standby
    // display, which takes the count from 1 to 2.
    last().callbacks.onWillEnd();
    EXPECT_EQ(shown.standbyKept, 2) << "the session's own end keeps the standby display";
}

// A session calls itself running as soon as its start begins; the menu must not say "Live" for
// a start that may still fail (a wrong code polls for minutes before it does).
TEST_F(SessionControlTest, AStartUnderWayIsNotLiveThoughTheSessionSaysItRuns)
{
    control->start("ABC123", false);
    // Set by hand to imitate a session that reports itself running before its start has returned.
    // The control has to go by the end of the start instead.
    last().running = true;
    last().figures.width = 1280;
    last().callbacks.onChange();
    EXPECT_FALSE(shown.running);
    EXPECT_TRUE(shown.busy);
    EXPECT_EQ(shown.status, "Connecting");

    last().running = false; // as a session whose start failed
    last().finishStart(Outcome::fails);
    EXPECT_FALSE(shown.running);
    EXPECT_EQ(shown.status, "Could not start");
    EXPECT_EQ(shown.detail, "the car screen went away");

    // That this start is accepted also shows that the failed one left neither busy nor running
    // set.
    control->start("ABC123", false);
    last().running = true;
    last().callbacks.onChange();
    EXPECT_FALSE(shown.running);
    last().finishStart(Outcome::returns);
    EXPECT_TRUE(shown.running) << "live once the start is through";
    last().figures.width = 1280;
    last().callbacks.onChange();
    EXPECT_EQ(shown.status, "Sending to your car");
}

// A picture setting and a source, with the scale, start level and adapting that a start has to
// derive from the setting.
struct OptionsCase
{
    std::string name;
    PictureSetting picture;
    bool onDevice;
    int scale;
    int startLevel;
    bool adapt;
};

class SessionControlOptions : public SessionControlTest,
                              public testing::WithParamInterface<OptionsCase>
{};

// Switches every setting on, then checks what reaches the session. With a capture device as the
// source, matching the window, the test picture and touch have to be off although their settings
// are on; the relay, sound and soft start pass through for both sources.
TEST_P(SessionControlOptions, FillTheOptionsFromTheSettings)
{
    const OptionsCase &expected = GetParam();
    // The device has to be listed as connected, or a start from "cam-1" would be refused.
    fixture.captureDevices.devices = {SimCaptureDevices::Device{.info = {.id = "cam-1",
                                                                         .name = "Cam Link 4K",
                                                                         .modelID = "",
                                                                         .connected = true,
                                                                         .hasVideo = true}}};
    fixture.defaults->set(StoredSettings::softStartKey, true);
    stored.setPicture(expected.picture);
    stored.setRelayOnly(true);
    // Not a stored setting: the control asks the owner for it.
    shown.testPicture = true;
    stored.setAcceptTouch(true);
    stored.setMatchWindow(true);
    stored.setSound(true);
    stored.setSourceID(expected.onDevice ? "cam-1" : "");

    control->start("ABC123", true);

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
        EXPECT_EQ(shown.sendingDevice, "Cam Link 4K");
    } else {
        EXPECT_EQ(options.source, SessionOptions::Source::display());
        // Taken from fresh options, so the test follows the default rate if that changes. A
        // capture device asks for 60 instead.
        EXPECT_EQ(options.framesPerSecond, SessionOptions("").framesPerSecond);
        EXPECT_TRUE(options.matchWindow);
        EXPECT_TRUE(options.testPicture);
        EXPECT_TRUE(options.acceptTouch);
        EXPECT_EQ(shown.sendingDevice, std::nullopt);
    }
    EXPECT_EQ(shown.startsBegun, 1);
}

// Automatic gives scale 2, level 3 and adapting; smooth gives scale 1, level 0 and adapting; sharp
// gives scale 2, level 0 and no adapting. The source makes no difference to these three.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    SessionControlOptions,
    testing::Values(OptionsCase{"automaticDisplay", PictureSetting::automatic, false, 2, 3, true},
                    OptionsCase{"smoothDisplay", PictureSetting::smooth, false, 1, 0, true},
                    OptionsCase{"sharpDisplay", PictureSetting::sharp, false, 2, 0, false},
                    OptionsCase{"automaticDevice", PictureSetting::automatic, true, 2, 3, true},
                    OptionsCase{"sharpDevice", PictureSetting::sharp, true, 2, 0, false}),
    CaseName());

// Tries one reason for refusal at a time: a code too short, one too long, an update under way and
// a session already running. None may make a session, change the status or count as a start.
TEST_F(SessionControlTest, RefusedStartsChangeNothing)
{
    control->start("ABC12", true);
    control->start("ABC1234", true);
    shown.updating = true;
    control->start("ABC123", true);
    // Cleared again so that the next refusal can come only from `running`.
    shown.updating = false;
    shown.running = true;
    control->start("ABC123", true);
    shown.running = false;
    EXPECT_TRUE(fixture.sessions.made.empty());
    EXPECT_EQ(shown.status, "Not sending");
    EXPECT_EQ(shown.startsBegun, 0);

    control->start("ÄBC12Ö", true);
    EXPECT_EQ(fixture.sessions.made.size(), 1U) << "six characters, eight bytes";
    // This code would be accepted on its own; the first start has not ended, so busy refuses it.
    control->start("XYZ789", true);
    EXPECT_EQ(fixture.sessions.made.size(), 1U) << "a start is under way";
}

TEST_F(SessionControlTest, AnUnpluggedDeviceCannotStart)
{
    // No listed device has this identifier, so the start fails before a session is made.
    stored.setSourceID("cam-gone");
    control->start("ABC123", false);
    EXPECT_TRUE(fixture.sessions.made.empty());
    EXPECT_EQ(shown.status, "Could not start");
    EXPECT_EQ(shown.detail,
              "The capture device is not connected. Plug it in, or choose the extra display "
              "under Settings, Display.");
    EXPECT_FALSE(shown.busy);
    // A start that fails this early must not leave the computer's sleep held back.
    EXPECT_EQ(fixture.sleepDelaysHeld(), 0U);
}

// Without the permission to record, the start fails and the owner is asked once to show the
// set-up.
TEST_F(SessionControlTest, RecordingNotAllowedShowsSetUp)
{
    fixture.screenCapture.allowed = false;
    control->start("ABC123", false);
    EXPECT_TRUE(fixture.sessions.made.empty());
    EXPECT_EQ(shown.status, "Could not start");
    EXPECT_EQ(shown.setupShown, 1);
}

TEST_F(SessionControlTest, TouchWithoutPermissionIsMarkedRefused)
{
    stored.setAcceptTouch(true);
    fixture.pointerEvents.trusted = false;
    control->start("ABC123", false);
    EXPECT_TRUE(shown.touchRefused);
    // The missing permission does not take the wish away: the session is still told to accept
    // touch, and only the mark shows the refusal.
    EXPECT_TRUE(fixture.sessions.options.back().acceptTouch);
}

// The first notice comes at 0 s and would be cleared at 20 s. The second, at 10 s, moves that to
// 30 s, so it is still there at 20 s and gone at 30 s.
TEST_F(SessionControlTest, ANoticeIsClearedTwentySecondsAfterTheLatest)
{
    control->start("ABC123", false);
    last().callbacks.onNotice("first");
    fixture.time.advance(10s);
    last().callbacks.onNotice("second");
    fixture.time.advance(10s);
    EXPECT_EQ(shown.notice, "second") << "the first notice's clear removed the second";
    fixture.time.advance(10s);
    EXPECT_EQ(shown.notice, std::nullopt);
}

TEST_F(SessionControlTest, ThePhoneHearsSendingOncePerStartAndOnlyWithAKey)
{
    // Without the key first, since a stored channel stays for the rest of the test.
    for (const bool keyStored : {false, true}) {
        SCOPED_TRACE(keyStored);
        if (keyStored) {
            fixture.storeChannel();
        }
        FakeSession &session = running();
        // A width above 0 makes the changes below count as sending, which is the moment the phone
        // is told.
        session.figures.width = 800;
        // Three changes in one session, of which only the first may tell the phone.
        for (int change = 0; change < 3; ++change) {
            session.callbacks.onChange();
        }
        EXPECT_EQ(shown.told,
                  keyStored ? std::vector<std::string>{"sending"} : std::vector<std::string>{});
        // Without this stop the next start would be refused, as a session would still be running.
        control->stop("Not sending");
    }
    FakeSession &session = running();
    session.figures.width = 800;
    session.callbacks.onChange();
    // The list is not emptied between sessions: one entry comes from the second pass of the loop
    // and one from this last start.
    EXPECT_EQ(shown.told, (std::vector<std::string>{"sending", "sending"}))
        << "a new start tells the phone again";
}

TEST_F(SessionControlTest, TheOwnersAnswerReachesTheSessionOnce)
{
    control->start("ABC123", true);
    last().askToConfirm("123 456");
    EXPECT_EQ(shown.checkNumber, "123 456");
    EXPECT_EQ(shown.status, "Compare the number");

    // The first answer uses up the waiting question, so the second finds nothing to answer.
    // Passing it on as well would answer the session twice.
    control->answer(true);
    control->answer(true);
    // Runs queued work before the check, so a second answer that was only posted would be seen
    // too.
    fixture.time.runPosted();
    EXPECT_EQ(last().confirmAnswers, std::vector<bool>{true});
    EXPECT_EQ(shown.checkNumber, std::nullopt);
}

// The session's start is waiting for the owner's answer, so a stop has to answer no at once rather
// than leave it waiting. The status changes only when the stop is through.
TEST_F(SessionControlTest, AStopWhileComparingAnswersNoThenShowsTheReason)
{
    control->start("ABC123", true);
    last().askToConfirm("123 456");
    last().holdStop = true;
    control->stop("Not sending");
    EXPECT_EQ(last().confirmAnswers, std::vector<bool>{false});
    EXPECT_EQ(shown.status, "Compare the number");
    last().finishStop();
    // The start ends last, as cancelled, and must not write over the status the stop has set.
    last().finishStart(Outcome::cancelled);
    EXPECT_EQ(shown.status, "Not sending");
    EXPECT_FALSE(shown.busy);
}

// The stop finishes while the start is still pending. When that start then fails, the owner has
// already ended it, so "Could not start" and the error's words must not appear.
TEST_F(SessionControlTest, AFailureAfterTheOwnersStopReadsAsNotSending)
{
    control->start("ABC123", false);
    control->stop("Not sending");
    last().finishStart(Outcome::fails);
    EXPECT_EQ(shown.status, "Not sending");
    EXPECT_EQ(shown.detail, "");
}

// Here the session ends without a call to stop(). The control still has to answer the waiting
// question, clear the number and the notice, let go of the session and release the hold on sleep.
TEST_F(SessionControlTest, ASessionEndingByItselfWhileComparingGetsNo)
{
    control->start("ABC123", true);
    FakeSession &session = last();
    session.askToConfirm("123 456");
    session.callbacks.onNotice("a notice");
    session.callbacks.onEnded("The car's screen closed");
    fixture.time.runPosted();
    EXPECT_EQ(session.confirmAnswers, std::vector<bool>{false}) << "left waiting forever";
    EXPECT_EQ(shown.status, "The car's screen closed");
    EXPECT_EQ(shown.checkNumber, std::nullopt);
    EXPECT_EQ(shown.notice, std::nullopt);
    EXPECT_EQ(control->session(), nullptr);
    EXPECT_EQ(fixture.sleepDelaysHeld(), 0U);
}

// Only one question can wait at a time. The second one answers the first with no, and the owner's
// yes then goes to the second, giving no and yes in that order.
TEST_F(SessionControlTest, AReplacedConfirmationIsAnsweredNo)
{
    control->start("ABC123", true);
    last().askToConfirm("111 111");
    last().askToConfirm("222 222");
    fixture.time.runPosted();
    EXPECT_EQ(last().confirmAnswers, std::vector<bool>{false});
    control->answer(true);
    EXPECT_EQ(last().confirmAnswers, (std::vector<bool>{false, true}));
}

TEST_F(SessionControlTest, AStartEndingLateLeavesANewerSessionAlone)
{
    control->start("ABC123", false);
    FakeSession &first = last();
    control->stop("Not sending"); // the fake's stop does not end its start
    EXPECT_FALSE(shown.busy);

    // Accepted although the first start has not returned, because the stop has cleared busy. From
    // here two starts are pending and only the second belongs to the control.
    control->start("XYZ789", false);
    FakeSession &second = last();
    ASSERT_NE(&first, &second);
    // The old start's end has to be told apart by its session; clearing busy here would let a
    // third start in while the second is under way.
    first.finishStart(Outcome::cancelled);
    EXPECT_TRUE(shown.busy) << "the old start cleared the newer one's busy";
    EXPECT_EQ(shown.status, "Connecting");
    EXPECT_EQ(control->session(), &second);

    control->start("QRS456", false);
    EXPECT_EQ(fixture.sessions.made.size(), 2U) << "a third start orphaned the second session";
    second.finishStart(Outcome::returns);
    EXPECT_EQ(shown.status, "Waiting for the first numbers");
}

// The first session ends by itself while its stop is held, and its stop and a second end arrive
// only after a new session has begun. Both late arrivals must be ignored.
TEST_F(SessionControlTest, AnOldSessionsLateEndOrStopLeavesANewerSessionAlone)
{
    FakeSession &first = running();
    first.holdStop = true;
    control->stop("Not sending");
    first.callbacks.onEnded("The car's screen closed"); // ends while its stop is still under way
    fixture.time.runPosted();
    // Fatal, because the start below would be refused while busy is set, and the rest would then
    // test the wrong session.
    ASSERT_FALSE(shown.busy);

    control->start("XYZ789", false);
    FakeSession &second = last();
    ASSERT_NE(&first, &second);
    first.finishStop();
    first.callbacks.onEnded("The car's screen closed");
    fixture.time.runPosted();
    EXPECT_EQ(control->session(), &second);
    EXPECT_TRUE(shown.busy) << "the old session cleared the newer one's busy";
    EXPECT_EQ(shown.status, "Connecting");
    // The one hold on sleep belongs to the second session; the late end of the first must not
    // release it.
    EXPECT_EQ(fixture.sleepDelaysHeld(), 1U);

    second.finishStart(Outcome::returns);
    EXPECT_EQ(shown.status, "Waiting for the first numbers");
}

// The same protection for onChange, tried both while the newer session is starting and once it is
// live.
TEST_F(SessionControlTest, AnOldSessionsLateChangeLeavesANewerSessionAlone)
{
    FakeSession &first = running();
    control->stop("Not sending");
    ASSERT_FALSE(shown.running);

    control->start("XYZ789", false);
    FakeSession &second = last();
    ASSERT_NE(&first, &second);
    // Live figures from the old session: passed on, they would show 1280 by 720 for a start that
    // has sent nothing.
    first.running = true;
    first.figures.width = 1280;
    first.figures.height = 720;
    first.callbacks.onChange();
    EXPECT_EQ(shown.numbers, SessionNumbers{}) << "the old session's figures reached the start";

    second.finishStart(Outcome::returns);
    ASSERT_TRUE(shown.running);
    // Now the old session reports that it no longer runs, which taken at its word would end the
    // newer one's running state.
    first.running = false;
    first.callbacks.onChange();
    EXPECT_TRUE(shown.running) << "the old session's change ended the newer one's state";
    EXPECT_EQ(shown.numbers, SessionNumbers{});
}

TEST_F(SessionControlTest, TheLockReachesTheSessionAndSleepStopsItBeforeLettingSleepGo)
{
    // With no session the lock and the sleep are only written to the log.
    control->screenLocked(true);
    control->willSleep();
    EXPECT_TRUE(fixture.sessions.made.empty());

    FakeSession &session = running();
    // The stop stays open, so the test can see that the hold on sleep lasts until the stop is
    // through.
    session.holdStop = true;
    control->screenLocked(true);
    control->screenLocked(false);
    control->willSleep();
    EXPECT_EQ(fixture.sleepDelaysHeld(), 1U) << "sleep went ahead before the stop finished";
    session.finishStop();
    EXPECT_EQ(fixture.sleepDelaysHeld(), 0U);
    EXPECT_EQ(shown.status, "Display ended because the computer went to sleep");
    // The lock from before the session is not handed on later: only the two lock calls made while
    // it ran are listed.
    EXPECT_EQ(session.calls,
              (std::vector<std::string>{"start", "setLocked 1", "setLocked 0", "stop"}));
    // All five events are logged, including the two that came without a session.
    EXPECT_EQ(shown.logged,
              (std::vector<std::string>{"the computer locked its screen",
                                        "the computer is going to sleep",
                                        "the computer locked its screen",
                                        "the computer was unlocked",
                                        "the computer is going to sleep"}));
}

TEST_F(SessionControlTest, QuittingStopsTheSessionFirst)
{
    // With nothing to stop, quitting ends the program at once, so the count is already 1 before
    // the session starts.
    control->quit();
    EXPECT_EQ(fixture.desktop.terminated, 1);

    control->start("ABC123", true);
    last().askToConfirm("123 456");
    last().holdStop = true;
    // With a session the waiting question is answered no at once, but the program may end only
    // after the stop, so the count stays at 1 until finishStop().
    control->quit();
    EXPECT_EQ(last().confirmAnswers, std::vector<bool>{false});
    EXPECT_EQ(fixture.desktop.terminated, 1);
    last().finishStop();
    EXPECT_EQ(fixture.desktop.terminated, 2);
}

// The stored settings that a running session takes as they change.
TEST_F(SessionControlTest, OnlyARunningSessionTakesPictureAndTouch)
{
    // No session exists yet, so these two calls must find nothing to act on.
    control->pictureChanged(PictureSetting::sharp);
    control->touchChanged(true);
    control->start("ABC123", false);
    FakeSession &session = last();
    control->pictureChanged(PictureSetting::smooth);
    control->touchChanged(false);
    EXPECT_EQ(session.calls, std::vector<std::string>{"start"}) << "a session not yet running";
    EXPECT_FALSE(shown.touchRefused);

    session.finishStart(Outcome::returns);
    // Automatic comes twice to show that an unchanged setting is passed on again, not dropped.
    for (const PictureSetting picture : {PictureSetting::automatic,
                                         PictureSetting::automatic,
                                         PictureSetting::smooth,
                                         PictureSetting::sharp}) {
        control->pictureChanged(picture);
    }
    // The three figures are scale, start level and adapting, derived as for a start: automatic is
    // 2 3 1, smooth 1 0 1 and sharp 2 0 0.
    EXPECT_EQ(session.calls,
              (std::vector<std::string>{"start",
                                        "setPicture 2 3 1",
                                        "setPicture 2 3 1",
                                        "setPicture 1 0 1",
                                        "setPicture 2 0 0"}));
}

// The fake answers a touch change with `touchAnswer`. Asking for touch and getting false marks it
// as refused; the mark has to stay until a new start.
TEST_F(SessionControlTest, ARefusedTouchIsRememberedUntilTheNextStart)
{
    FakeSession &session = running();
    // Granted first, so the mark is shown to come from the refusal and not from the change itself.
    session.touchAnswer = true;
    control->touchChanged(true);
    EXPECT_FALSE(shown.touchRefused);

    session.touchAnswer = false;
    control->touchChanged(true);
    EXPECT_TRUE(shown.touchRefused);

    // Turning touch off is answered with "off", and never clears the refusal.
    control->touchChanged(false);
    EXPECT_TRUE(shown.touchRefused);
    EXPECT_EQ(session.calls,
              (std::vector<std::string>{"start", "setTouch 1", "setTouch 1", "setTouch 0"}));

    control->stop("Not sending");
    control->start("ABC123", false);
    EXPECT_FALSE(shown.touchRefused) << "a new start asks again";
}

// The fixture keeps the session alive after the control is gone. Whatever the session then calls,
// and whatever timers are left, must no longer reach the owner.
TEST(SessionControlEnd, ASessionOutlivingTheControlTouchesNothing)
{
    ModelFixture fixture;
    const ModelServices services = fixture.services();
    const StoredSettings stored{*fixture.defaults, false};
    const LinkedScreens linked{fixture.secrets, *fixture.defaults};
    int shown = 0;
    // Takes arguments of whatever type and number, so one counter can stand behind all the owner's
    // functions that have an effect.
    const auto count = [&shown](auto &&...) {
        ++shown;
    };
    // Only effects are counted. The questions and `words` are left out, since being asked changes
    // nothing.
    auto control = std::make_unique<SessionControl>(
        services,
        stored,
        linked,
        SessionControl::Owner{.running = [] { return false; },
                              .busy = [] { return false; },
                              .updating = [] { return false; },
                              .testPicture = [] { return false; },
                              .setRunning = count,
                              .setBusy = count,
                              .setStatus = count,
                              .setDetail = count,
                              .setNotice = count,
                              .setCheckNumber = count,
                              .setNumbers = count,
                              .setSendingDevice = count,
                              .setTouchRefused = count,
                              .startBegan = count,
                              .showSetup = count,
                              .keepStandby = count,
                              .dropStandby = count,
                              .tell = count,
                              .words = [](const std::exception_ptr &) { return std::string(); },
                              .log = count});
    fixture.sessions.prepare = [](FakeSession &session) {
        session.startOutcome.reset();
    };
    control->start("ABC123", true);
    FakeSession &session = *fixture.sessions.made.back();
    // Leaves the clearing of the notice pending, so a timer is still due when the control is
    // destroyed.
    session.callbacks.onNotice("a notice");
    // Taken after the start and the notice, so the comparison at the end covers only what happens
    // without the control.
    const int before = shown;
    control.reset();
    // With no control to ask the owner, the question still needs an answer, and it has to be no;
    // otherwise the session's start would wait for good.
    session.askToConfirm("123 456");
    session.callbacks.onChange();
    session.callbacks.onNotice("another");
    session.callbacks.onEnded("The car's screen closed");
    session.callbacks.onWillEnd();
    session.finishStart(Outcome::returns);
    // Passes the twenty seconds after which the notice would have been cleared.
    fixture.time.advance(1min);
    fixture.time.runPosted();
    EXPECT_EQ(shown, before);
    EXPECT_EQ(session.confirmAnswers, std::vector<bool>{false});
}

} // namespace
