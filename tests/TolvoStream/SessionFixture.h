#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TolvoStream/session/Link.h"
#include "TolvoStream/session/StreamSession.h"
#include "TolvoStream/sources/FrameCounter.h"
#include "platform/defaults/UserDefaults.h"
#include "support/FakeHttpTransport.h"
#include "support/SessionFakes.h"
#include "support/SimCaptureDevices.h"
#include "support/SimCaptureService.h"
#include "support/SimDisplayServer.h"
#include "support/SimPointerEvents.h"
#include "support/VirtualTime.h"

// The owner, as the six callbacks tell it: one sequence of log messages (without the seconds)
// and calls, so a test sees their order.
class RecordingOwner
{
public:
    void attach(StreamSession &session);

    // Every entry: "log <message>", "change", "willEnd", "ended <reason>", "notice <text>".
    std::vector<std::string> events;
    std::vector<std::string> lines; // the finished log lines, whole

    std::vector<std::string> messages() const; // the log messages alone
    int count(std::string_view event) const;
};

// Reaches into a session for what its start would do: the running state, the parts and what the
// start holds, and the session's own events.
class StreamSessionProbe
{
public:
    explicit StreamSessionProbe(StreamSession &session)
        : s(session)
    {}

    void markRunning() { s.m_isRunning = true; }

    void keepAwake() { s.m_awake = s.m_platform.keepAwake.hold("a session runs"); }

    // As the session hands them to its start's stages.
    StartSequence::Session parts() { return s.startCalls(s.m_starts); }

    void connectionChanged(const std::string &state) { s.connectionChanged(state); }

    QCoro::Task<> deviceStopped(std::string reason) { return s.deviceStopped(std::move(reason)); }

    QCoro::Task<> endByItself(std::string reason) { return s.endByItself(std::move(reason)); }

private:
    StreamSession &s;
};

// A session on the simulated display server, capture and pointer, with a fake peer connection,
// channel and sender, in virtual time. live() leaves it as its startup does once media flows.
class SessionFixture : public testing::Test
{
protected:
    static constexpr std::int32_t pointsWide = 1280;
    static constexpr std::int32_t pointsHigh = 732;

    SessionFixture();
    ~SessionFixture() override;

    StreamSession::Options defaults() const { return StreamSession::Options("ROOM"); }

    // A session of these options with the owner attached; not running.
    void make(StreamSession::Options options);
    // Running with its connection, channel and link, the link watched; media not flowing yet.
    void connect();
    // Sending the extra display (or a capture device, by the options), with media flowing.
    void live(StreamSession::Options options);
    // The capture stream running for the extra display, as the capture service lists it.
    void listDisplay(std::int32_t wide, std::int32_t high);

    // Runs the task in virtual time until it ends; fails when it does not within `limit`.
    void finish(QCoro::Task<> task, std::chrono::seconds limit = std::chrono::seconds(30));
    // Hands a message to the link as the channel would, and runs what it sets off.
    void receive(const Json &message);

    DisplayId displayID() const;

    VirtualTime time;
    SimDisplayServer displays;
    DisplayId mainDisplay;
    SimCaptureService captures;
    SimPointerEvents pointerEvents;
    FixedInterfaces interfaces;
    RecordingStage stage;
    FakeHttpTransport http;
    fakeRtc::Stack webRtc{time}; // only the startup would use it
    SimCaptureDevices captureDevices;
    std::unique_ptr<UserDefaults> userDefaults = UserDefaults::inMemory();
    CountingKeepAwake keepAwake;
    RecordingOwner owner;

    std::shared_ptr<StreamSession> session;
    std::optional<StreamSessionProbe> probe;
    std::optional<StartSequence::Session> parts; // of the session, as its start uses them
    std::shared_ptr<Link> link = Link::make(time, time);
    std::shared_ptr<fakeRtc::Connection> connection =
        std::make_shared<fakeRtc::Connection>(*link, time);
    std::shared_ptr<fakeRtc::Channel> channel = std::make_shared<fakeRtc::Channel>();
    std::shared_ptr<fakeRtc::Sender> sender = std::make_shared<fakeRtc::Sender>("screen");
    std::shared_ptr<fakeRtc::VideoSource> videoSource = std::make_shared<fakeRtc::VideoSource>();
    std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
    std::weak_ptr<VirtualDisplay> display;
};
