#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TolvoStream/FrameCounter.h"
#include "TolvoStream/Link.h"
#include "TolvoStream/SessionWebRtc.h"
#include "TolvoStream/StreamSession.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/network/InterfaceAddresses.h"
#include "platform/power/KeepAwake.h"
#include "platform/rtc/PeerConnection.h"
#include "support/FakeHttpTransport.h"
#include "support/SimCaptureDevices.h"
#include "support/SimCaptureService.h"
#include "support/SimDisplayServer.h"
#include "support/SimPointerEvents.h"
#include "support/VirtualTime.h"

// The data channel "stats" in memory: its state is the test's, and it keeps what went out.
class FakeChannel final : public rtc::DataChannel
{
public:
    rtc::DataChannelState currentState = rtc::DataChannelState::open;
    std::vector<Json> sent;

    std::string label() const override { return "stats"; }

    rtc::DataChannelState state() const override { return currentState; }

    bool sendText(std::string_view utf8) override;

    void setObserver(rtc::DataChannelObserver *) override {}

    void close() override { currentState = rtc::DataChannelState::closed; }
};

// A video sender whose parameters are read back as they were written, with one encoding unless
// a test takes it away.
class FakeSender final : public rtc::RtpSender
{
public:
    rtc::RtpParameters current{{rtc::Encoding{}}, rtc::DegradationPreference::balanced};
    int writes = 0;

    std::string trackId() const override { return "screen"; }

    rtc::RtpParameters parameters() const override { return current; }

    bool setParameters(const rtc::RtpParameters &parameters) override;
};

// The video source; keeps the output formats it was asked for.
class FakeVideoSource final : public rtc::VideoSource
{
public:
    struct Format
    {
        int width = 0;
        int height = 0;
        int framesPerSecond = 0;

        bool operator==(const Format &) const = default;
    };

    std::vector<Format> formats;

    void adaptOutputFormat(int width, int height, int framesPerSecond) override
    {
        formats.push_back({width, height, framesPerSecond});
    }

    void onFrame(const rtc::VideoFrame &) override {}
};

// A peer connection that answers statistics requests with the reports a test queued (an empty
// report once they run out) and keeps the remote candidates it was given.
class FakeConnection final : public rtc::PeerConnection
{
public:
    explicit FakeConnection(Scheduler &main)
        : m_main(main)
    {}

    std::deque<rtc::StatsReport> reports;
    std::vector<rtc::IceCandidate> candidates;
    int statsRequests = 0;
    bool holdReports = false; // requests wait for releaseReports() or close()
    bool closed = false;

    void releaseReports();

    std::shared_ptr<rtc::RtpSender> addTrack(std::shared_ptr<rtc::VideoTrack>,
                                             std::vector<std::string>) override
    {
        return nullptr;
    }

    std::shared_ptr<rtc::RtpSender> addTrack(std::shared_ptr<rtc::AudioTrack>,
                                             std::vector<std::string>) override
    {
        return nullptr;
    }

    std::shared_ptr<rtc::DataChannel> createDataChannel(const std::string &,
                                                        const rtc::DataChannelInit &) override
    {
        return nullptr;
    }

    QCoro::Task<std::optional<rtc::SessionDescription>> createOffer() override;
    QCoro::Task<> setLocalDescription(rtc::SessionDescription) override;
    QCoro::Task<> setRemoteDescription(rtc::SessionDescription) override;

    std::optional<rtc::SessionDescription> localDescription() const override
    {
        return std::nullopt;
    }

    QCoro::Task<rtc::StatsReport> getStats() override;
    void addIceCandidate(const rtc::IceCandidate &candidate,
                         std::function<void(std::optional<std::string>)> done) override;

    void startMedia() override {}

    // As the layer's: a request still awaited ends afterwards, from the event loop.
    void close() override;

private:
    struct Held
    {
        std::function<bool(rtc::StatsReport)> answer;
        rtc::StatsReport report;
    };

    Scheduler &m_main;
    std::vector<Held> m_held;
};

// The test picture's stage; counts the pictures standing.
class RecordingStage final : public TestPictureStage
{
public:
    std::shared_ptr<int> standing = std::make_shared<int>(0);
    int shows = 0;

    std::unique_ptr<Shown> show(const VirtualDisplay &display, ClickLog onClick) override;
};

class ListedAddresses final : public network::InterfaceAddresses
{
public:
    std::optional<std::vector<network::InterfaceAddress>> listed =
        std::vector<network::InterfaceAddress>{};

    std::optional<std::vector<network::InterfaceAddress>> read() const override { return listed; }
};

// What only the startup uses; a live session never reaches it.
class NoWebRtc final : public SessionWebRtc
{
public:
    std::vector<rtc::CodecInfo> videoCodecs() override { return {}; }

    std::unique_ptr<rtc::PeerConnectionFactory> factory(std::optional<std::string>,
                                                        std::shared_ptr<SoundDevice>) override
    {
        return nullptr;
    }
};

// Counts the holds that keep the computer awake.
class CountingKeepAwake final : public KeepAwake
{
public:
    std::shared_ptr<int> holding = std::make_shared<int>(0);

    std::unique_ptr<Hold> hold(const std::string &reason) override;
};

// A capture device that only counts its stops.
class FakeDevice final : public SessionDevice
{
public:
    int stops = 0;

    QCoro::Task<> stop() override;
};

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

// Brings a session to the state its startup leaves and drives its inner operations.
class StreamSessionProbe
{
public:
    explicit StreamSessionProbe(StreamSession &session)
        : s(session)
    {}

    void markRunning() { s.m_isRunning = true; }

    void setConnection(std::shared_ptr<rtc::PeerConnection> connection,
                       std::shared_ptr<rtc::DataChannel> channel,
                       std::shared_ptr<Link> link);
    void setDisplay(std::shared_ptr<VirtualDisplay> display,
                    std::shared_ptr<ScreenCapture> capture,
                    std::shared_ptr<rtc::VideoSource> videoSource,
                    std::shared_ptr<FrameSource> frameSource);

    void setDevice(std::shared_ptr<SessionDevice> device) { s.m_device = std::move(device); }

    void setSender(std::shared_ptr<rtc::RtpSender> sender) { s.m_rtpSender = std::move(sender); }

    void keepAwake() { s.m_awake = s.m_platform.keepAwake.hold("a session runs"); }

    void goLive();

    void listenToCar() { s.listenToCar(); }

    void startStatistics(std::shared_ptr<FrameCounter> oneSecond,
                         std::shared_ptr<FrameCounter> fiveSeconds)
    {
        s.startStatistics(std::move(oneSecond), std::move(fiveSeconds));
    }

    void setPhoneMid(std::string mid) { s.m_phoneMid = std::move(mid); }

    void setSoft(double soft) { s.m_soft = soft; }

    void setMoving(bool moving) { s.m_motion.moving = moving; }

    void setLevel(int level) { s.m_adapter = Adapter(level); }

    void setScale(int scale) { s.m_scale = scale; }

    void touchOn();

    void log(std::string_view message) { s.log(message); }

    QCoro::Task<> endByItself(std::string reason) { return s.endByItself(std::move(reason)); }

    void connectionChanged(const std::string &state) { s.connectionChanged(state); }

    QCoro::Task<> deviceStopped(std::string reason) { return s.deviceStopped(std::move(reason)); }

    QCoro::Task<> checkNotMirrored() { return s.checkNotMirrored(); }

    QCoro::Task<> refit(std::int32_t w, std::int32_t h) { return s.refit(w, h); }

    void apply(int level, std::string reason) { s.apply({level, std::move(reason)}); }

    void follow(bool moving) { s.follow(moving); }

    void softStep() { s.softStep(); }

    bool refitting() const { return s.m_refitting; }

    bool live() const { return s.m_live; }

    int captureRestarts() const { return s.m_captureRestarts; }

    double soft() const { return s.m_soft; }

    int scale() const { return s.m_scale; }

    int level() const { return s.m_adapter.level; }

    bool hasPointer() const { return s.m_pointer != nullptr; }

    bool hasDisplay() const { return s.m_display != nullptr; }

    const std::string &lastCensus() const { return s.m_lastCensus; }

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
    ListedAddresses interfaces;
    RecordingStage stage;
    FakeHttpTransport http;
    NoWebRtc webRtc;
    SimCaptureDevices captureDevices;
    std::unique_ptr<UserDefaults> userDefaults = UserDefaults::inMemory();
    CountingKeepAwake keepAwake;
    RecordingOwner owner;

    std::shared_ptr<StreamSession> session;
    std::optional<StreamSessionProbe> probe;
    std::shared_ptr<FakeConnection> connection = std::make_shared<FakeConnection>(time);
    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
    std::shared_ptr<FakeSender> sender = std::make_shared<FakeSender>();
    std::shared_ptr<FakeVideoSource> videoSource = std::make_shared<FakeVideoSource>();
    std::shared_ptr<Link> link = Link::make(time);
    std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
    std::weak_ptr<VirtualDisplay> display;
};
