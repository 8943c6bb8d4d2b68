#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TolvoStream/session/StreamSession.h"
#include "core/CancelToken.h"
#include "core/OneShot.h"
#include "platform/defaults/UserDefaults.h"
#include "support/SessionFakes.h"
#include "support/SimCaptureDevices.h"
#include "support/SimCaptureService.h"
#include "support/SimDisplayServer.h"
#include "support/SimPointerEvents.h"
#include "support/SimSoundTap.h"
#include "support/VirtualTime.h"

using namespace std::chrono_literals;

// A session started against simulated platforms, fake WebRTC and a stand-in service, in virtual
// time, with a recording owner. The test plays the car's part: the answer, the channel, the proof.
class SessionStartTest : public testing::Test
{
public:
    static std::string description(const std::string &fingerprintByte,
                                   const std::string &candidates);
    // Made on first use: other files' cases are built before this file's statics.
    static const std::string &offerText();
    static const std::string &answerText();

    SessionStartTest();
    ~SessionStartTest() override;

    StreamSession::Platform platform();
    // Makes the session with the options as they are and starts it.
    void begin();

    // The start's task has ended.
    bool ended() const { return m_ended; }

    // When it ended, on the continuous clock.
    std::chrono::nanoseconds endedAt() const { return m_endedAt; }

    // The start's failure: rethrown, for EXPECT_THROW; nothing when it went live.
    void rethrowFailure() const;
    // The description of a StreamSession::Failure, or what() of any other failure.
    std::string failureText() const;

    // The car's part.
    void settleDisplay(); // the two waits of the extra display
    void gathered(); // the connection's gathering completes
    void channelOpens();

    fakeRtc::Connection &connection() { return *stack.connection; }

    fakeRtc::Channel &channel() { return *stack.connection->channel; }

    // The messages sent on the channel, keys only.
    std::vector<std::string> sentKeys() const;
    // Runs the whole start with the check number, which the owner confirms.
    void startToLive();
    // Stops the session, lets every wait of its start run out, and lets it go.
    void finish();

    bool logged(const std::string &line) const;
    bool loggedStarting(const std::string &prefix) const;

    VirtualTime time;
    SimDisplayServer displays;
    DisplayId mainDisplay = displays.addDisplay({0, 0, 1440, 900}, true, 0x0610);
    SimCaptureService captures;
    SimPointerEvents pointer;
    FixedInterfaces interfaces;
    RecordingStage testPicture;
    StandInService service{time};
    fakeRtc::Stack stack{time};
    SimCaptureDevices devices;
    SimSoundTap soundTap;
    bool systemSound = true; // the platform offers this computer's sound
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    CountingKeepAwake keepAwake;
    std::string computerName = "Dana's laptop";
    StreamSession::Options options{"ROOM01"};
    CancelToken token;

    std::shared_ptr<StreamSession> session;
    std::vector<std::string> lines; // the log messages, without their time
    std::vector<std::string> endedReasons;
    std::vector<std::string> asked; // check numbers shown to the owner
    std::optional<bool> ownerSays = true; // none: the owner answers through `answer`
    std::unique_ptr<OneShot<bool>> answer;
    // What the owner does when the session ended by itself.
    std::function<void()> onEnded;

private:
    bool m_ended = false;
    std::chrono::nanoseconds m_endedAt{};
    std::exception_ptr m_failure;
    std::optional<QCoro::Task<>> m_task;
};
