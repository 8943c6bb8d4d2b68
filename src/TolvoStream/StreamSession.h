#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "Adapter.h"
#include "CaptureWatch.h"
#include "CarListener.h"
#include "PhonePathWatch.h"
#include "PictureControl.h"
#include "Rendezvous.h"
#include "SessionFailure.h"
#include "SessionNumbers.h"
#include "SessionOptions.h"
#include "SessionSources.h"
#include "StatisticsLoop.h"
#include "TestPictureStage.h"
#include "TolvoDisplayKit/PointerInjector.h"
#include "core/Bytes.h"
#include "core/CancelToken.h"
#include "core/Failure.h"
#include "core/Json.h"
#include "core/Timer.h"
#include "platform/http/HttpTransport.h"
#include "platform/power/KeepAwake.h"
#include "platform/rtc/Rtc.h"
#include "platform/rtc/StatsReport.h"

class CaptureDevices;
class Clock;
class DisplayServer;
class FrameCounter;
class FrameSource;
class Link;
class PointerEvents;
class Scheduler;
class ScreenCapture;
class ScreenCaptureService;
class SessionWebRtc;
class SoundTap;
class UserDefaults;
class VirtualDisplay;
enum class ToCar;

namespace network {
class InterfaceAddresses;
}

namespace rtc {
class AudioDevice;
class DataChannel;
class PeerConnection;
class PeerConnectionFactory;
class RtpSender;
class VideoSource;
} // namespace rtc

// One run of the display, from the owner's start to its end: it holds every object of the run
// (extra display, capture, WebRTC objects, link, pointer injector, test picture, timers, tasks)
// and releases them all when it stops. While live it watches the capture and the extra display,
// follows the car's messages and the connection's statistics, and adapts the picture. It tells
// its owner about itself only through its six callbacks.
//
// Main thread only: every operation runs there, and every callback installed on another object
// holds the session weakly and moves its work there. The owner holds the session in a
// shared_ptr and awaits stop() before letting it go.
class StreamSession : public std::enable_shared_from_this<StreamSession>
{
    struct Passkey
    {};

public:
    using Options = SessionOptions;
    using Numbers = SessionNumbers;

    using Failure = SessionFailure;
    using Service = rendezvous::Service;

    // What the start throws when it finds, after one of its waits, that stop() ran meanwhile.
    class Cancelled : public std::exception
    {
    public:
        const char *what() const noexcept override { return "the session was stopped"; }
    };

    // What a session runs on. Every service must outlive the session.
    struct Platform
    {
        Scheduler &main;
        const Clock &clock;
        DisplayServer &displays;
        ScreenCaptureService &captures;
        PointerEvents &pointerEvents;
        const network::InterfaceAddresses &interfaces;
        TestPictureStage &testPicture;
        Service service; // where the rendezvous commands go
        SessionWebRtc &webRtc;
        CaptureDevices &captureDevices;
        // This computer's sound output; null where it cannot be taken.
        SoundTap *systemSound;
        const UserDefaults &defaults; // the address offered on the phone's hotspot
        KeepAwake &keepAwake;
        std::string computerName; // the name the car is greeted with; "Mac" when empty
        // Addresses ICE gathers besides those it finds by itself ("127.0.0.1" where the car is
        // reachable only through loopback).
        std::vector<std::string> extraLocalAddresses{};
    };

    // A session at rest: nothing is opened.
    static std::shared_ptr<StreamSession> make(Platform platform, Options options);
    StreamSession(Passkey, Platform platform, Options options);
    // Releases what the session holds and nothing more: no "bye", no log line. Stop it first.
    ~StreamSession();

    StreamSession(const StreamSession &) = delete;
    StreamSession &operator=(const StreamSession &) = delete;

    // The owner's callbacks, set after construction and before the start.
    std::function<void(const std::string &line)> onLog; // every finished log line
    std::function<void()> onChange; // the running state or the figures changed
    // Asks the owner to compare the check number ("123 456"); true when the two match.
    std::function<QCoro::Task<bool>(std::string checkNumber)> confirm;
    // After the session ended by itself, with the reason.
    std::function<void(const std::string &reason)> onEnded;
    // A notice to show while the session goes on.
    std::function<void(const std::string &notice)> onNotice;
    // Just before the session tears itself down after ending by itself.
    std::function<void()> onWillEnd;

    // From the knock at the service to the live session, keeping the computer awake meanwhile;
    // returns at once when the session runs already. On a failure the session is stopped and
    // the failure passed on: Failure, Cancelled when stop() ran during a wait, TaskCancelled at
    // once when `token` is cancelled during a wait, or an error of the service or of WebRTC.
    QCoro::Task<> start(CancelToken token = {});

    bool isRunning() const { return m_isRunning; }

    const Numbers &numbers() const { return m_numbers; }

    const Options &options() const { return m_options; }

    // The census line of the current figures.
    std::string summary() const;

    // Ends the session from the owner's side: says "bye" on an open channel, waits 0.2 s (less
    // when `caller` is cancelled), releases everything and reports one last change. Never
    // fails. Calls that overlap each release what is still held.
    QCoro::Task<> stop(CancelToken caller = {});
    // A new picture setting on the live session: pixels per point (1 or 2), the ladder level to
    // go on from (clamped) and whether adaptation runs.
    QCoro::Task<> setPicture(int scale, int level, bool adapt);
    // Turns the car's touches on or off; whether they are on afterwards. False, and nothing
    // else, when the session does not run or sends no extra display.
    bool setTouch(bool on);
    // Tells the car that this computer's screen was locked or unlocked.
    void setLocked(bool locked);

private:
    // Tests bring a session to the state its startup leaves and drive its inner operations.
    friend class StreamSessionProbe;

    // What the startup installs, in this order, as it makes the link, the capture and goes
    // live: the link's state and closed reports, the capture's stop reports, the car's
    // messages, and the one-second loop over the two frame counters of the frame handler.
    void watchLink(Link &link);
    void listenToCar();

    // Lifecycle.
    void log(std::string_view message);
    // A log line ending in a text from outside, kept on one line.
    void log(std::string_view message, std::string_view outside);
    void changed();
    void notice(std::string_view text);
    // Runs `work` as a task of its own on the main thread, after the current event and only
    // while the session exists; the task holds the session until it ends.
    void spawn(std::function<QCoro::Task<>(StreamSession &)> work);
    // The same at once, up to the task's first wait.
    void runNow(std::function<QCoro::Task<>(StreamSession &)> work);
    // The same as spawn() from any thread.
    static void spawn(std::weak_ptr<StreamSession> session,
                      Scheduler &main,
                      std::function<QCoro::Task<>(StreamSession &)> work);
    QCoro::Task<> endByItself(std::string reason);
    void send(ToCar key, const Json &value);
    void connectionChanged(const std::string &state);
    QCoro::Task<> deviceStopped(std::string reason);
    static QCoro::Task<>
    endAfterGrace(std::weak_ptr<StreamSession> session, Scheduler &main, CancelToken token);

    // The parts' calls into the session.
    PhonePathWatch phonePathWatch();
    StatisticsLoop::Session statisticsCalls();
    CarListener::Session carCalls();
    CaptureWatch::Session watchCalls();
    // The figures of one statistics reading, judged by the ladder and made the session's.
    void takeFigures(Numbers figures);

    // Start-up stages, from the knock at the service to the live session. The working values
    // that the stages of one start hand on are defined in SessionStart.h.
    struct Start;
    QCoro::Task<> run(CancelToken token, int number);
    QCoro::Task<> prepareSource(Start &start);
    void makeFactory(Start &start);
    QCoro::Task<rtc::Configuration> iceConfiguration(Start &start);
    void makeConnection(Start &start, const rtc::Configuration &configuration);
    void addSound(Start &start);
    void makeCaptureObject(Start &start);
    QCoro::Task<> exchange(Start &start);
    QCoro::Task<> waitForGathering(Start &start, rtc::SessionDescription offer);
    QCoro::Task<std::string> pollAnswer(Start &start);
    QCoro::Task<> prove(Start &start);
    QCoro::Task<> confirmCheckNumber(Start &start);
    QCoro::Task<> startMedia(Start &start);
    QCoro::Task<> goLive(Start &start);
    // Throws Cancelled once stop() ran, and Failure once the channel was lost after opening.
    void checkRunning(const Start &start) const;

    Platform m_platform;
    const Options m_options;
    bool m_isRunning = false;
    Numbers m_numbers;

    std::shared_ptr<SessionDevice> m_device;
    std::unique_ptr<rtc::PeerConnectionFactory> m_factory;
    std::unique_ptr<SessionSound> m_sound;
    std::shared_ptr<rtc::AudioDevice> m_soundDevice;
    Timer m_soundTimer;
    std::shared_ptr<rtc::PeerConnection> m_connection;
    std::shared_ptr<rtc::DataChannel> m_channel;
    std::shared_ptr<Link> m_link;
    bool m_live = false;
    bool m_endingItself = false;
    bool m_stopping = false; // stop() is under way: nothing ends by itself any more
    std::optional<CancelToken> m_lostTask;
    std::chrono::nanoseconds m_started; // on the continuous clock
    std::unique_ptr<KeepAwake::Hold> m_awake;
    int m_starts = 0; // a start left behind by a stop and a new start is cancelled
    PictureControl m_picture;
    StatisticsLoop m_statistics;
    CarListener m_car;
    CaptureWatch m_watch;
};
