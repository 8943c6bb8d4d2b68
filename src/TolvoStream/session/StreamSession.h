#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "CaptureWatch.h"
#include "CarListener.h"
#include "PictureControl.h"
#include "SessionNumbers.h"
#include "SessionOptions.h"
#include "SessionPlatform.h"
#include "SessionSources.h"
#include "StartSequence.h"
#include "StatisticsLoop.h"
#include "TolvoStream/start/SessionFailure.h"
#include "core/CancelToken.h"
#include "core/Json.h"
#include "platform/power/KeepAwake.h"

class Link;
enum class ToCar;

// One run of the display, from the owner's start to its end. The start goes through its stages
// (StartSequence) from the knock at the service to the live session; live, the session's parts
// watch the capture and the extra display, listen to the car, run the statistics loop and hold the
// picture to the connection; the stop releases everything. It tells its owner about itself only
// through its six callbacks.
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
    using Platform = SessionPlatform;
    using Service = rendezvous::Service;
    using Failure = SessionFailure;
    using Cancelled = SessionCancelled; // stop() ran during one of the start's waits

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
    std::function<void(const std::string &reason)> onEnded; // after it ended by itself
    std::function<void(const std::string &notice)> onNotice; // while the session goes on
    std::function<void()> onWillEnd; // just before it tears itself down after ending by itself

    // From the knock at the service to the live session, keeping the computer awake meanwhile;
    // returns at once when the session runs already. On a failure the session is stopped and
    // the failure passed on: Failure, Cancelled when stop() ran during a wait, TaskCancelled at
    // once when `token` is cancelled during a wait, or an error of the service or of WebRTC.
    QCoro::Task<> start(CancelToken token = {});
    // Ends the session from the owner's side: says "bye" on an open channel, waits 0.2 s (less
    // when `caller` is cancelled), releases everything and reports one last change. Never
    // fails. Calls that overlap each release what is still held.
    QCoro::Task<> stop(CancelToken caller = {});

    bool isRunning() const { return m_isRunning; }

    const Numbers &numbers() const { return m_numbers; }

    const Options &options() const { return m_options; }

    std::string summary() const; // the census line of the current figures

    // A new picture setting on the live session: pixels per point (1 or 2), the ladder level to
    // go on from (clamped) and whether adaptation runs.
    QCoro::Task<> setPicture(int scale, int level, bool adapt);
    // Turns the car's touches on or off; whether they are on afterwards. False, and nothing
    // else, when the session does not run or sends no extra display.
    bool setTouch(bool on);
    // Tells the car that this computer's screen was locked or unlocked.
    void setLocked(bool locked);

private:
    friend class StreamSessionProbe; // tests put the state a start leaves in place

    // The live session's own events: the link's states and closing, a capture device that stops,
    // and the ending by itself.
    void watchLink(Link &link);
    void listenToCar();
    void connectionChanged(const std::string &state);
    static QCoro::Task<>
    endAfterGrace(std::weak_ptr<StreamSession> session, Scheduler &main, CancelToken token);
    QCoro::Task<> deviceStopped(std::string reason);
    QCoro::Task<> endByItself(std::string reason);

    // Runs `work` as a task of its own on the main thread, after the current event and only
    // while the session exists; the task holds the session until it ends. runNow() starts it at
    // once, up to its first wait; the static spawn() may be called from any thread.
    void spawn(std::function<QCoro::Task<>(StreamSession &)> work);
    void runNow(std::function<QCoro::Task<>(StreamSession &)> work);
    static void spawn(std::weak_ptr<StreamSession> session,
                      Scheduler &main,
                      std::function<QCoro::Task<>(StreamSession &)> work);

    void log(std::string_view message);
    // The text with its "{reason}" filled by an outside text, kept on one line.
    void log(std::string_view text, std::string_view outside);
    void changed();
    void notice(std::string_view text);
    void send(ToCar key, const Json &value);

    // How the start and the parts call back into the session (StreamSessionParts.cpp).
    StartSequence::Session startCalls(int number);
    PhonePathWatch phonePathWatch();
    StatisticsLoop::Session statisticsCalls();
    CarListener::Session carCalls();
    CaptureWatch::Session watchCalls();
    void takeFigures(Numbers figures); // one statistics reading, judged by the ladder

    Platform m_platform;
    const Options m_options;
    const std::chrono::nanoseconds m_started; // on the continuous clock
    int m_starts = 0; // a start left behind by a stop and a new start is cancelled
    bool m_isRunning = false;
    bool m_live = false; // the media flows
    bool m_stopping = false; // stop() is under way: nothing ends by itself any more
    bool m_endingItself = false;
    Numbers m_numbers;
    std::unique_ptr<KeepAwake::Hold> m_awake;
    std::optional<CancelToken> m_lostTask; // the grace of a disconnected connection

    SessionHeld m_held; // what the start makes, held until the stop

    // The parts of the live session.
    PictureControl m_picture;
    StatisticsLoop m_statistics;
    CarListener m_car;
    CaptureWatch m_watch;
};
