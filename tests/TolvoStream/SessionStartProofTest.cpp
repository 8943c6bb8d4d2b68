// The receiver's proof and the media start: the wait for the channel, the proof by pairing
// secret or the check number the owner compares, the greeting, and going live.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "SessionStartFixture.h"
#include "TolvoStream/start/Verification.h"
#include "core/TaskCancelled.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

// Repeats one byte to the full secret length, so different fill values give different secrets and
// the same value gives the same secret in every test.
Bytes secret(std::uint8_t fill)
{
    return Bytes(verification::secretSize, fill);
}

// Covers both the offer and the answer text, so a tag belongs to this one exchange, and the role
// decides which side made it. The result is dereferenced unchecked, so the arguments must be ones
// that authTag() accepts.
std::string tag(const Bytes &secret, verification::Role role)
{
    return *verification::authTag(secret,
                                  role,
                                  SessionStartTest::offerText(),
                                  SessionStartTest::answerText());
}

// Computed while static objects are initialised, before a test runs, so both fixture texts have to
// be usable without a fixture instance.
const std::string checkNumber =
    *verification::checkNumber(SessionStartTest::offerText(), SessionStartTest::answerText());

// The start has the answer applied and waits for the channel.
class Proof : public SessionStartTest
{
protected:
    // Stops right before the channel opens. Tests set their options and the owner's behaviour
    // before this call, then decide themselves how the wait ends: by channelOpens(), a failure, a
    // stop or a cancellation.
    void toOpenWait()
    {
        begin();
        settleDisplay();
        gathered();
    }
};

TEST_F(Proof, WithoutSecretsTheOwnerComparesTheCheckNumberAndTheCarIsGreeted)
{
    options.matchWindow = true;
    startToLive();

    ASSERT_TRUE(ended());
    EXPECT_NO_THROW(rethrowFailure());
    // The owner is asked exactly once, with the same number that both descriptions give here, so
    // computer and receiver can show matching digits.
    EXPECT_EQ(asked, std::vector<std::string>{checkNumber});
    // The order is the protocol: sasAsk puts the number on the receiver's screen, sasOk follows
    // the owner's yes, and the greeting comes only after that. A message sent earlier would reach
    // a receiver nobody has accepted yet.
    EXPECT_EQ(sentKeys(),
              (std::vector<std::string>{"sasAsk", "sasOk", "touchOk", "hello", "viewAsk"}));
    const auto &sent = channel().entries();
    EXPECT_EQ(sent[1].second, true);
    EXPECT_EQ(sent[2].second, false);
    EXPECT_EQ(sent[3].second, "Dana's laptop");
    // No secrets were given, so no proof was attempted. Falling back after a failed proof logs a
    // line of its own, which must not appear here.
    EXPECT_FALSE(loggedStarting("the receiver could not prove"));
    EXPECT_TRUE(logged("check number shown: waiting for the owner to compare it with the "
                       "receiver's screen"));
    EXPECT_EQ(session->numbers().verifiedBy, "check number");
    EXPECT_TRUE(captures.running()) << "the capture of the extra display started";
    // Each entry lists the keys already sent when media was started. One entry ending in hello
    // means a single start, after the greeting and before viewAsk.
    EXPECT_EQ(connection().mediaStarts,
              (std::vector<std::vector<std::string>>{{"sasAsk", "sasOk", "touchOk", "hello"}}))
        << "media, sound included, once the receiver is accepted and greeted";
}

TEST_F(Proof, AComputerWithoutANameGreetsAsMacAndACaptureDeviceIsNeverAskedItsView)
{
    // An empty name must not produce an empty greeting: the start puts the fixed word "Computer"
    // in its place.
    computerName.clear();
    options.source = SessionOptions::Source::device("cam");
    options.matchWindow = true;
    startToLive();

    const auto &sent = channel().entries();
    // Keeps the index 3 below within range, since a failed start could leave fewer messages.
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[3], (std::pair<std::string, Json>{"hello", "Computer"}));
    // The window matching asked for above has no effect on a capture device, whose picture size is
    // not the session's to change.
    EXPECT_EQ(std::ranges::count(sentKeys(), "viewAsk"), 0);
}

TEST_F(Proof, RequiringProofWithoutSecretsFailsBeforeAnythingIsSent)
{
    // The list of secrets stays empty, so the proof can't succeed whatever the receiver says. The
    // start has to fail instead of falling back to the check number.
    options.requireProof = true;
    toOpenWait();
    channelOpens();
    // Leaves time for the goodbye of the stop that follows a failed start; the start ends only
    // after it.
    time.advance(200ms);

    ASSERT_TRUE(ended());
    EXPECT_EQ(failureText(),
              "that screen could not prove it is one of your paired cars, so nothing was sent");
    // A goodbye is allowed because it reveals nothing of the picture, but an auth, sasAsk or hello
    // here would mean the start went on without proof.
    EXPECT_TRUE(channel().sent.empty() || sentKeys() == std::vector<std::string>{"bye"});
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(connection().mediaStarts.empty());
}

// One receiver behaviour during the proof. When it isn't proven, the start is still expected to
// succeed, by way of the check number.
struct ProofCase
{
    std::string name;
    std::optional<Json> reply; // none: the car stays silent
    bool proven;
};

class ProofBySecret : public Proof, public testing::WithParamInterface<ProofCase>
{};

// Proof is optional here, so both outcomes go live. What differs is the log, whether the owner is
// asked, the recorded way of verification and the second message sent.
TEST_P(ProofBySecret, ProvesOnlyWithTheCarsTagOfOneOfTheSecrets)
{
    const ProofCase &c = GetParam();
    options.screenSecrets = {secret(1), secret(2), secret(3)};
    toOpenWait();
    channelOpens();

    ASSERT_EQ(sentKeys(), std::vector<std::string>{"auth"});
    // The computer sends one tag for each secret it holds, in the order of the options, so the
    // receiver can look for the one it shares. All of them carry the computer's role, not the
    // car's.
    EXPECT_EQ(channel().entries().front().second,
              Json({tag(secret(1), verification::Role::mac),
                    tag(secret(2), verification::Role::mac),
                    tag(secret(3), verification::Role::mac)}));
    // Virtual time stands still unless the test advances it, so comparing with this moment later
    // shows whether the reply alone ended the wait.
    const auto asking = time.continuousNow();
    if (c.reply) {
        channel().receive(*c.reply);
        time.runPosted();
    } else {
        // Six seconds is the whole wait for a proof; silence up to then counts the same as a
        // refusal.
        time.advance(6s);
    }

    ASSERT_TRUE(ended());
    EXPECT_NO_THROW(rethrowFailure());
    EXPECT_EQ(logged("the receiver proved it is one of the owner's paired screens"), c.proven);
    EXPECT_EQ(logged("the receiver could not prove it holds a pairing secret; falling back to "
                     "the check number"),
              !c.proven);
    EXPECT_EQ(asked.empty(), c.proven);
    EXPECT_EQ(session->numbers().verifiedBy, c.proven ? "pairing secret" : "check number");
    // The first message is auth in either case. The second shows the path taken: sasOk directly
    // after a proof, or sasAsk when the owner has to compare first.
    EXPECT_EQ(sentKeys()[1], c.proven ? "sasOk" : "sasAsk");
    if (c.reply) {
        EXPECT_EQ(time.continuousNow(), asking) << "a reply ends the wait at once";
    }
}

// The third secret shows that a match anywhere in the list is enough. The computer's own tag sent
// back is no proof although its secret is right, because the role is wrong. The fourth secret has
// the right role but isn't in the list, which holds 1 to 3.
INSTANTIATE_TEST_SUITE_P(
    Replies,
    ProofBySecret,
    testing::Values(ProofCase{"carTagOfTheThirdSecret",
                              Json{{"authOk", tag(secret(3), verification::Role::car)}},
                              true},
                    ProofCase{"macTagOfTheFirstSecret",
                              Json{{"authOk", tag(secret(1), verification::Role::mac)}},
                              false},
                    ProofCase{"carTagOfAnotherSecret",
                              Json{{"authOk", tag(secret(4), verification::Role::car)}},
                              false},
                    ProofCase{"authNo", Json{{"authNo", true}}, false},
                    ProofCase{"silence", std::nullopt, false}),
    CaseName());

TEST_F(Proof, AProofAfterSixSecondsIsIgnored)
{
    options.screenSecrets = {secret(3)};
    // Without a preset reply the owner's question stays open until the test fires answer, which
    // holds the start between the fallback and going live.
    ownerSays.reset();
    toOpenWait();
    channelOpens();
    time.advance(6s);
    ASSERT_EQ(asked.size(), 1u) << "the fallback was taken";
    // This tag would have been accepted a moment earlier. Once the fallback is taken, the owner's
    // answer is the only thing that verifies the receiver.
    channel().receive({{"authOk", tag(secret(3), verification::Role::car)}});
    time.runPosted();

    EXPECT_FALSE(loggedStarting("the receiver proved"));
    // Empty means not verified yet: the late proof neither counts nor is stored for later.
    EXPECT_TRUE(session->numbers().verifiedBy.empty());
    answer->fire(true);
    ASSERT_TRUE(ended());
    EXPECT_EQ(session->numbers().verifiedBy, "check number");
}

// The same authNo leads to the check number when proof is optional. With proof required it ends
// the start, and the owner is never asked.
TEST_F(Proof, RequiringProofFailsWhenTheCarCannotProve)
{
    options.screenSecrets = {secret(3)};
    options.requireProof = true;
    toOpenWait();
    channelOpens();
    channel().receive({{"authNo", true}});
    time.runPosted();
    time.advance(200ms);

    ASSERT_TRUE(ended());
    EXPECT_EQ(failureText(),
              "that screen could not prove it is one of your paired cars, so nothing was sent");
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(connection().mediaStarts.empty());
}

// The channel opens before gathering has finished, so no opening is reported during the wait. The
// start has to look at the channel's state first; waiting for the event alone would run into the
// 30-second limit.
TEST_F(Proof, AChannelAlreadyOpenNeedsNoWait)
{
    begin();
    settleDisplay();
    channel().open();
    gathered();

    ASSERT_TRUE(ended());
    EXPECT_NO_THROW(rethrowFailure());
}

// The time to failure counts from the start of the wait, including time that the meanwhile step
// itself lets pass.
struct OpenCase
{
    std::string name;
    std::function<void(SessionStartTest &)> meanwhile; // at the start of the wait
    std::chrono::seconds failsAfter;
};

class OpenWait : public Proof, public testing::WithParamInterface<OpenCase>
{};

// Each way of not opening gives the owner the same message. Only the moment differs: a known
// failure must not sit out the full limit.
TEST_P(OpenWait, FailsWhenTheChannelCannotOpen)
{
    const OpenCase &c = GetParam();
    // Set before the start because the connection is made during it. The lambda captures nothing
    // and reads the parameter through the static GetParam().
    stack.prepare = [](fakeRtc::Connection &made) {
        made.refuseChannel = GetParam().name == "refusedChannel";
    };
    toOpenWait();
    const auto waiting = time.continuousNow();
    c.meanwhile(*this);
    // Longer than the slowest case, which ends after the 30-second limit and the 0.2-second
    // goodbye, at 30.2 s.
    time.advance(31s);

    ASSERT_TRUE(ended());
    EXPECT_EQ(failureText(),
              "the connection did not open. The receiver may be on a network that blocks it.");
    // Then the stop that follows says goodbye for 0.2 s.
    EXPECT_EQ(endedAt() - waiting, c.failsAfter + 200ms);
    EXPECT_TRUE(asked.empty());
}

// With the goodbye added, the three starts end 30.2 s, 0.2 s and 2.2 s after the wait began.
INSTANTIATE_TEST_SUITE_P(Channels,
                         OpenWait,
                         testing::Values(OpenCase{"neverOpens", [](SessionStartTest &) {}, 30s},
                                         OpenCase{"refusedChannel", [](SessionStartTest &) {}, 0s},
                                         OpenCase{
                                             "connectionFailed",
                                             [](SessionStartTest &test) {
                                                 // Lets part of the wait pass first, so the failure
                                                 // arrives in the middle of it and not together with
                                                 // its start.
                                                 test.time.advance(2s);
                                                 test.connection().observer.onIceConnectionChange(
                                                     rtc::IceConnectionState::failed);
                                                 // The failure takes effect through posted work,
                                                 // which has to run before the waiting start can see
                                                 // it.
                                                 test.time.runPosted();
                                             },
                                             2s}),
                         CaseName());

// A stop during each wait is noticed at the end of that wait, and not before.
struct ProofStopCase
{
    std::string name;
    std::function<void(SessionStartTest &)> toWait;
    // The full length of the wait, since the stop comes right when it begins.
    std::chrono::seconds waitLeft;
};

class StopDuringWait : public Proof, public testing::WithParamInterface<ProofStopCase>
{};

// A stop doesn't interrupt these two waits, unlike a cancelled token. The start finds out when its
// wait returns, and must then end as cancelled instead of with the wait's own failure or fallback.
TEST_P(StopDuringWait, EndsTheStartAsCancelledAtItsEnd)
{
    const ProofStopCase &c = GetParam();
    options.screenSecrets = {secret(3)};
    c.toWait(*this);
    auto stopping = session->stop();
    // Checks both sides of the limit: for the channel 29 s and still waiting, then 1 s more and
    // ended; for the proof 5 s and then 1 s.
    time.advance(c.waitLeft - 1s);
    EXPECT_FALSE(ended());
    time.advance(1s);

    ASSERT_TRUE(ended());
    EXPECT_THROW(rethrowFailure(), StreamSession::Cancelled);
    // After a silent receiver the next step would be the check number. The stop has to be looked
    // at before that, or the owner would be asked about a session already given up.
    EXPECT_TRUE(asked.empty());
}

INSTANTIATE_TEST_SUITE_P(Waits,
                         StopDuringWait,
                         testing::Values(ProofStopCase{"channelOpening",
                                                       [](SessionStartTest &test) {
                                                           test.begin();
                                                           test.settleDisplay();
                                                           test.gathered();
                                                       },
                                                       30s},
                                         ProofStopCase{"proofReply",
                                                       [](SessionStartTest &test) {
                                                           test.begin();
                                                           test.settleDisplay();
                                                           test.gathered();
                                                           test.channelOpens();
                                                       },
                                                       6s}),
                         CaseName());

// Cancelling the token breaks the wait itself and passes TaskCancelled on, whereas session->stop()
// gives StreamSession::Cancelled and lets the wait run out.
TEST_F(Proof, CancellingTheStartEndsTheChannelWaitAtOnce)
{
    toOpenWait();
    const auto waiting = time.continuousNow();
    token.cancel();
    time.advance(1s);

    ASSERT_TRUE(ended());
    EXPECT_THROW(rethrowFailure(), TaskCancelled);
    EXPECT_EQ(endedAt() - waiting, 200ms) << "at once, then the goodbye of the stop";
}

// Once the number is on screen, the start waits for the owner without a limit of its own. A stop
// made meanwhile outranks the answer: a yes after it still ends as stopped, and so does a no.
TEST_F(Proof, TheOwnersAnswerDecides)
{
    struct Case
    {
        std::string name;
        bool says;
        bool stopFirst;
        std::string failure;
    };

    const std::vector<Case> cases{
        {"no", false, false, "the check number was not confirmed, so nothing was sent"},
        {"stopped, then yes", true, true, "the session was stopped"},
        {"stopped, then no", false, true, "the session was stopped"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Repeated for each case, so every start is held at the question until the test answers.
        ownerSays.reset();
        toOpenWait();
        channelOpens();
        ASSERT_TRUE(answer);
        // Declared outside the if so that the task of the stop lives on while the answer is given
        // and the start ends.
        std::optional<QCoro::Task<>> stopping;
        if (c.stopFirst) {
            stopping.emplace(session->stop());
            time.advance(1s);
        }
        EXPECT_FALSE(ended()) << "the owner's check is never cut short";
        answer->fire(c.says);
        // Enough for the goodbye, which a refused number brings with it.
        time.advance(1s);
        ASSERT_TRUE(ended());
        EXPECT_EQ(failureText(), c.failure);
        EXPECT_FALSE(captures.running());
        EXPECT_TRUE(connection().mediaStarts.empty());
        // Ends this session so that the next case can begin a new one on the same fixture.
        finish();
    }
}

TEST_F(Proof, WithoutAnOwnerToAskTheCheckNumberIsNotConfirmed)
{
    toOpenWait();
    // Cleared while the start waits for the channel, because the callback is needed only once the
    // channel is open. With nobody to ask, the start must treat the number as refused, not as
    // accepted.
    session->confirm = nullptr;
    channelOpens();
    time.advance(200ms);

    ASSERT_TRUE(ended());
    EXPECT_EQ(failureText(), "the check number was not confirmed, so nothing was sent");
}

// The lost channel is noticed but held back until the owner has answered. The yes then doesn't
// help, because the channel is looked at again before going live.
TEST_F(Proof, AChannelThatClosesBeforeGoingLiveFailsTheStartAsALostConnection)
{
    ownerSays.reset();
    toOpenWait();
    channelOpens();
    channel().closeFromPeer();
    time.runPosted();
    EXPECT_FALSE(ended()) << "the owner's check is never cut short";
    answer->fire(true);
    time.advance(200ms);

    ASSERT_TRUE(ended());
    EXPECT_EQ(failureText(), "The connection to the car was lost");
    EXPECT_TRUE(endedReasons.empty()) << "the start fails; the session does not end by itself";
    EXPECT_FALSE(captures.running());
}

// Waiting for a proof can be cut short, unlike the owner's check: 200 ms of goodbye is all the
// time given here, far less than the 6-second limit.
TEST_F(Proof, AConnectionThatFailsDuringTheProofEndsItsWaitAtOnce)
{
    options.screenSecrets = {secret(3)};
    toOpenWait();
    channelOpens();
    connection().observer.onIceConnectionChange(rtc::IceConnectionState::failed);
    time.runPosted();
    time.advance(200ms);

    ASSERT_TRUE(ended());
    EXPECT_EQ(failureText(), "The connection to the car was lost");
    // A lost connection is not a failed proof, so it must not lead to the check number.
    EXPECT_TRUE(asked.empty());
}

TEST_F(Proof, ASessionEndingByItselfWhileTheNumberIsShownDoesNotHangTheStart)
{
    ownerSays.reset();
    // The owner's model answers no when the session it shows the number for has ended.
    onEnded = [this] {
        answer->fire(false);
    };
    toOpenWait();
    channelOpens();
    ASSERT_TRUE(answer);
    // Takes away every display but the main one, which leaves the session without its extra
    // display while the owner's question is open.
    for (const DisplayId id : displays.onlineDisplays()) {
        if (id != mainDisplay) {
            displays.removeFromOutside(id);
        }
    }
    // The removal is reported through the Qt event loop, which virtual time doesn't turn, so its
    // events are processed before time moves on.
    QCoreApplication::processEvents();
    time.advance(1s);

    ASSERT_TRUE(ended());
    // The start only says that it was cancelled. Why the session ended is reported once, through
    // the ended reasons, the reverse of a channel lost during the start.
    EXPECT_THROW(rethrowFailure(), StreamSession::Cancelled);
    EXPECT_EQ(
        endedReasons,
        std::vector<std::string>{"Display ended because the desktop removed the extra display"});
}

// Keeping awake and following messages belong to the live session, so both are observed from
// outside: a hold that is taken and released again, and a goodbye from the car that ends the
// session.
TEST_F(Proof, GoingLiveStartsTheKeepAliveAndTheLoopsOfTheLiveSession)
{
    options.testPicture = true;
    startToLive();

    ASSERT_TRUE(ended());
    EXPECT_EQ(testPicture.shows, 1);
    EXPECT_EQ(keepAwake.holding, 1) << "the computer is kept awake while the display is sent";
    // The car's messages are followed from now on.
    channel().receive({{"bye", true}});
    time.runPosted();
    time.advance(1s);
    EXPECT_EQ(endedReasons, std::vector<std::string>{"Ended from the car's screen"});
    EXPECT_EQ(keepAwake.holding, 0);
}

} // namespace

namespace {

// Two starts overlap on one session object. The older one wakes up late, and its clean-up must not
// touch the connection that by now belongs to the newer one.
TEST_F(Proof, AStartLeftBehindByAStopAndANewStartLeavesTheNewOneAlone)
{
    toOpenWait();
    // The stop finishes without the first start, which goes on waiting for its channel.
    auto stopping = session->stop();
    time.advance(1s);
    ASSERT_FALSE(ended()) << "the first start still waits for its channel";

    bool againEnded = false;
    std::exception_ptr againFailure;
    // A coroutine lambda called at once: the closure is destroyed after this statement, so
    // captures would dangle. Everything is passed as a parameter instead, which the coroutine
    // keeps. The shared pointer holds the session; the two references point to locals that outlive
    // the wait.
    auto again = [](std::shared_ptr<StreamSession> held,
                    bool &done,
                    std::exception_ptr &failure) -> QCoro::Task<> {
        try {
            co_await held->start();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    }(session, againEnded, againFailure);
    settleDisplay();
    gathered();
    // The second start reached its own wait just now, so 26 of its 30 seconds pass and it is still
    // waiting when the first one gives up.
    time.advance(26s); // the first start's wait runs out

    ASSERT_TRUE(ended());
    EXPECT_THROW(rethrowFailure(), StreamSession::Cancelled);
    EXPECT_TRUE(session->isRunning());
    EXPECT_FALSE(connection().closed) << "the new start's connection is left alone";
    // Opens the new connection's channel and lets the second start finish, which proves that it
    // was left in working order.
    channelOpens();
    ASSERT_TRUE(againEnded);
    EXPECT_FALSE(againFailure);
}

} // namespace

namespace {

// The car reports its window while the owner is still comparing numbers. The view has to be kept
// until the receiver is accepted, and then applied before the session is live.
TEST_F(Proof, AViewKnownBeforeGoingLiveRefitsTheDisplayFirst)
{
    ownerSays.reset();
    toOpenWait();
    channelOpens();
    channel().receive({{"view", {{"w", 1000}, {"h", 600}}}});
    time.runPosted();
    answer->fire(true);
    // Gives the refitting of the display time to finish within the start.
    time.advance(10s);

    ASSERT_TRUE(ended());
    EXPECT_NO_THROW(rethrowFailure());
    EXPECT_TRUE(loggedStarting("display refitted to the car's window: 1000x600 points"));
    // The start's last message, before anything of the live session.
    const std::vector<std::string> keys = sentKeys();
    const auto hello = std::ranges::find(keys, "hello");
    ASSERT_NE(hello, keys.end());
    // A hello at the very end would make the next line read past the last key.
    ASSERT_NE(hello + 1, keys.end());
    EXPECT_EQ(*(hello + 1), "viewAsk");
    EXPECT_TRUE(captures.running());
}

} // namespace
