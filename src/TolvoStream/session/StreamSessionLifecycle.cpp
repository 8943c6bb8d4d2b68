// The session's lifecycle: its log, the owner's start and stop, the ending by itself, and what the
// connection's states and the link's closing mean for it.
#include <chrono>
#include <exception>

#include "Census.h"
#include "Link.h"
#include "SendToCar.h"
#include "SessionLog.h"
#include "SessionTexts.h"
#include "StartTexts.h"
#include "StreamSession.h"
#include "TolvoDisplayKit/PointerInjector.h"
#include "TolvoDisplayKit/ScreenCapture.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "TolvoStream/sources/FrameSource.h"
#include "core/Clock.h"
#include "core/Detached.h"
#include "core/LogText.h"
#include "core/Placeholders.h"
#include "core/Scheduler.h"
#include "platform/rtc/PeerConnectionFactory.h"

using namespace std::chrono_literals;

namespace {

// Time for the "bye" to go out before the connection is closed.
constexpr auto byeWait = 200ms;
// A disconnected WebRTC connection may recover by itself, so the session ends only when this time
// passes without that.
constexpr auto disconnectedGrace = 12s;

// Both parameters are taken by value and so live in this coroutine's frame until the work is done.
// The session needs that, and so does `work`: a lambda coroutine reads its captures from the
// lambda object, which must outlast the task.
QCoro::Task<> holding(std::shared_ptr<StreamSession> session,
                      std::function<QCoro::Task<>(StreamSession &)> work)
{
    co_await work(*session);
}

} // namespace

// The session calls shared_from_this() and weak_from_this(), which need a shared_ptr as owner. The
// private Passkey keeps other code from constructing one without it.
std::shared_ptr<StreamSession> StreamSession::make(Platform platform, Options options)
{
    return std::make_shared<StreamSession>(Passkey{}, platform, std::move(options));
}

// The parts are given `m_options` because the parameter has been moved from by then. This relies
// on the class declaring `m_options` before the parts.
StreamSession::StreamSession(Passkey, Platform platform, Options options)
    : m_platform(platform)
    , m_options(std::move(options))
    , m_started(platform.clock.continuousNow())
    , m_picture(m_options, [this](std::string_view message) { log(message); })
    , m_statistics(platform.main, platform.clock, phonePathWatch(), statisticsCalls())
    , m_car(platform.clock,
            {platform.displays, platform.pointerEvents, platform.clock},
            m_options.matchWindow,
            carCalls())
    , m_watch({platform.main,
               platform.clock,
               platform.displays,
               platform.captures,
               platform.testPicture},
              m_options,
              watchCalls())
{}

StreamSession::~StreamSession() = default;

QCoro::Task<> StreamSession::start(CancelToken token)
{
    if (m_isRunning) {
        co_return;
    }
    // The owner may let go of the session while it starts.
    const std::shared_ptr<StreamSession> self = shared_from_this();
    const int number = ++m_starts;
    // Set before the first wait, so that a second start() meanwhile returns at once.
    m_isRunning = true;
    changed();
    m_awake = m_platform.keepAwake.hold(std::string(startTexts::keepAwakeReason));
    std::exception_ptr failure;
    try {
        StartSequence sequence(startCalls(number), std::move(token));
        co_await sequence.run();
    } catch (...) {
        // A catch block may not contain co_await, so the exception is kept and the stop awaited
        // after the block.
        failure = std::current_exception();
    }
    if (failure) {
        // A start left behind by a new one leaves the new one alone.
        if (number == m_starts) {
            co_await stop();
        }
        std::rethrow_exception(failure);
    }
}

std::string StreamSession::summary() const
{
    return censusLine(m_numbers);
}

void StreamSession::log(std::string_view message)
{
    if (onLog) {
        // Counted from the session's construction, not from its latest start.
        const std::chrono::duration<double> since = m_platform.clock.continuousNow() - m_started;
        onLog(sessionLogLine(since.count(), message));
    }
}

void StreamSession::log(std::string_view text, std::string_view outside)
{
    log(fillIn(text, {{"reason", oneLine(outside)}}));
}

void StreamSession::changed()
{
    if (onChange) {
        onChange();
    }
}

void StreamSession::notice(std::string_view text)
{
    if (onNotice) {
        onNotice(std::string(text));
    }
}

void StreamSession::spawn(std::function<QCoro::Task<>(StreamSession &)> work)
{
    spawn(weak_from_this(), m_platform.main, std::move(work));
}

void StreamSession::runNow(std::function<QCoro::Task<>(StreamSession &)> work)
{
    // shared_from_this() throws when no shared_ptr owns the session, so this must not be called
    // from the constructor or destructor.
    detach(holding(shared_from_this(), std::move(work)), "a session task");
}

void StreamSession::spawn(std::weak_ptr<StreamSession> session,
                          Scheduler &main,
                          std::function<QCoro::Task<>(StreamSession &)> work)
{
    // The closure holds the session weakly until it runs on the main thread; a session gone by
    // then drops the work. `work` is const in here and is copied into the task, which may outlive
    // the closure.
    main.post([session = std::move(session), work = std::move(work)] {
        if (std::shared_ptr<StreamSession> held = session.lock()) {
            detach(holding(std::move(held), work), "a session task");
        }
    });
}

// The session holds the link, so the link's callbacks hold the session weakly; a strong pointer
// would make a cycle that keeps both alive.
void StreamSession::watchLink(Link &link)
{
    link.onState = [session = weak_from_this()](const std::string &state) {
        if (const auto held = session.lock()) {
            held->connectionChanged(state);
        }
    };
    link.onFlood = [session = weak_from_this()] {
        if (const auto held = session.lock()) {
            held->log(fillIn(sessionTexts::carFlooding,
                             {{"count", std::to_string(Link::messagesPerSecond)}}));
        }
    };
    // A channel that closes before the media flows ends nothing here.
    link.onClosed = [session = weak_from_this()] {
        if (const auto held = session.lock()) {
            // Posted, not done inside the callback, because ending the session lets go of the link
            // that is calling. `m_live` is read when the task runs, so a session stopped by then
            // is left alone.
            held->spawn([](StreamSession &s) -> QCoro::Task<> {
                if (s.m_live) {
                    co_await s.endByItself(std::string(sessionTexts::connectionLost));
                }
            });
        }
    };
}

// Takes the session down in order: first the statistics loop and the grace, then capture, device
// and sound, then the connection with its channel and link, and the factory last. Members already
// empty are passed over, so this also cleans up after a start that failed halfway.
QCoro::Task<> StreamSession::stop(CancelToken caller)
{
    // From here on, the car's goodbye, the channel closing or the connection failing is the
    // owner's stop taking effect, not an ending by itself.
    m_stopping = true;
    if (m_held.connection) {
        send(ToCar::bye, true);
        // `m_isRunning` stays true during this wait and the ones below, so a start() in between
        // returns at once instead of building on parts being released.
        co_await m_platform.main.sleep(byeWait, caller);
    }
    m_statistics.stop();
    if (m_lostTask) {
        m_lostTask->cancel();
        m_lostTask.reset();
    }
    // Cleared before the capture and the connection are stopped, so that the events this causes no
    // longer count as a loss.
    m_live = false;
    m_awake.reset();
    m_car.touchOff();
    co_await m_watch.stopCapture();
    // The local copy keeps the device alive during the wait, even if an overlapping stop() resets
    // the member.
    if (const std::shared_ptr<SessionDevice> device = m_held.device) {
        co_await device->stop();
        m_held.device.reset();
    }
    if (m_held.sound) {
        m_held.sound->stop();
        m_held.sound.reset();
    }
    m_held.soundDevice.reset();
    m_held.soundTimer.cancel();
    if (m_held.connection) {
        m_held.connection->close();
    }
    m_held.connection.reset();
    m_held.channel.reset();
    m_held.link.reset();
    m_picture.end();
    m_watch.release();
    m_held.factory.reset();
    // Of several overlapping stops, only the first to get here logs the line.
    if (m_isRunning) {
        m_isRunning = false;
        log(sessionTexts::stopped);
    }
    m_stopping = false;
    changed();
}

QCoro::Task<> StreamSession::endByItself(std::string reason)
{
    // One loss can arrive twice, as a failed state and as a closed channel; the second finds the
    // ending under way and returns.
    if (!m_isRunning || m_endingItself || m_stopping) {
        co_return;
    }
    m_endingItself = true;
    log(fillIn(sessionTexts::ending, {{"reason", reason}}));
    // Copied now, because the owner may replace or clear the callback while the stop is awaited.
    const auto ended = onEnded;
    if (onWillEnd) {
        onWillEnd();
    }
    co_await stop();
    if (ended) {
        ended(reason);
    }
    m_endingItself = false;
}

QCoro::Task<> StreamSession::deviceStopped(std::string reason)
{
    // Also false once stop() takes the parts down, so a device that stops because of it ends
    // nothing.
    if (!m_live) {
        co_return;
    }
    log(sessionTexts::deviceStoppedByItself, reason);
    co_await endByItself(std::string(sessionTexts::deviceEnded));
}

void StreamSession::connectionChanged(const std::string &state)
{
    log(fillIn(sessionTexts::connectionState, {{"state", state}}));
    if (!m_live) {
        return; // before media flows, the startup's own time-outs apply
    }
    if (state == "failed" || state == "closed") {
        // Posted for later, since ending closes the very connection whose state is being reported.
        spawn([](StreamSession &session) {
            return session.endByItself(std::string(sessionTexts::connectionLost));
        });
    } else if (state == "disconnected") {
        // A repeated "disconnected" cancels the running grace and begins the full 12 s anew, so at
        // most one is pending.
        if (m_lostTask) {
            m_lostTask->cancel();
        }
        m_lostTask.emplace();
        detach(endAfterGrace(weak_from_this(), m_platform.main, *m_lostTask),
               "the disconnected grace");
    } else if (state == "connected" || state == "completed") {
        // The connection came back within the grace, so the pending ending is called off.
        if (m_lostTask) {
            m_lostTask->cancel();
            m_lostTask.reset();
        }
    }
}

// Holds the session weakly while it waits, so that a session let go meanwhile is not kept.
QCoro::Task<> StreamSession::endAfterGrace(std::weak_ptr<StreamSession> session,
                                           Scheduler &main,
                                           CancelToken token)
{
    const bool cancelled = co_await main.sleep(disconnectedGrace, token);
    if (cancelled) {
        co_return;
    }
    const std::shared_ptr<StreamSession> held = session.lock();
    // The session may still exist but have been stopped during the wait, so being held is not
    // enough.
    if (held && held->m_live) {
        co_await held->endByItself(std::string(sessionTexts::connectionLost));
    }
}

void StreamSession::send(ToCar key, const Json &value)
{
    // Without a channel, as when setLocked() is called on a session at rest, this hands over a
    // null pointer.
    sendToCar(m_held.channel.get(), key, value);
}
