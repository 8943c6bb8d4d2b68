// The owner's start of a session and the order of its stages, its waits and running checks, and
// the first stage: the knock at the service and the picture's source.
#include <chrono>
#include <exception>
#include <stop_token>

#include "SessionStart.h"
#include "SessionTexts.h"
#include "StartTexts.h"
#include "StreamSession.h"
#include "TaskCancelled.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "core/Scheduler.h"

using namespace std::chrono_literals;

namespace {

constexpr double cornerMarginPoints = 80;
constexpr double refreshRate = 60;
constexpr std::uint32_t displaySerial = 1;
// Each lets the window system settle the extra display.
constexpr auto settleWait = 1500ms;
constexpr std::string_view knockCommand = "knock";

QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

QCoro::Task<> StreamSession::Start::sleep(Scheduler &main, std::chrono::nanoseconds delay) const
{
    // Awaited apart from the condition: GCC 12 miscompiles a co_await inside one.
    const bool cancelled = co_await main.sleep(delay, token);
    if (cancelled) {
        throw TaskCancelled();
    }
}

QCoro::Task<> StreamSession::Start::waitFor(Scheduler &main,
                                            std::chrono::nanoseconds limit,
                                            CancelToken wake) const
{
    const std::stop_callback relay(token.stopToken(), [wake]() mutable { wake.cancel(); });
    co_await main.sleep(limit, wake);
}

void StreamSession::Start::throwIfCancelled() const
{
    if (token.isCancelled()) {
        throw TaskCancelled();
    }
}

QCoro::Task<> StreamSession::start(CancelToken token)
{
    if (m_isRunning) {
        co_return;
    }
    // The owner may let go of the session while it starts.
    const std::shared_ptr<StreamSession> self = shared_from_this();
    const int number = ++m_starts;
    m_isRunning = true;
    changed();
    m_awake = m_platform.keepAwake.hold(std::string(startTexts::keepAwakeReason));
    std::exception_ptr failure;
    try {
        co_await run(std::move(token), number);
    } catch (...) {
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

QCoro::Task<> StreamSession::run(CancelToken token, int number)
{
    Start start(std::move(token), number);
    try {
        Json body = {{"room", m_options.room}};
        co_await rendezvous::api(m_platform.service, std::string(knockCommand), std::move(body));
    } catch (const std::exception &) {
        // The start goes on without its knock; the "ice" call reports a service that is gone.
    }
    m_watch.begin(weak_from_this());
    m_picture.setAdapting(m_options.adapt);
    start.pixelsWide = m_options.scale * m_options.pointsWide;
    start.pixelsHigh = m_options.scale * m_options.pointsHigh;
    co_await prepareSource(start);
    makeFactory(start);
    const rtc::Configuration configuration = co_await iceConfiguration(start);
    makeConnection(start, configuration);
    co_await exchange(start);
    co_await prove(start);
    co_await startMedia(start);
    co_await goLive(start);
}

void StreamSession::checkRunning(const Start &start) const
{
    // A stop, and maybe a new start since, leave this start behind.
    if (!m_isRunning || start.number != m_starts) {
        throw Cancelled();
    }
    if (start.channelState->lost()) {
        throw Failure(std::string(sessionTexts::connectionLost));
    }
}

QCoro::Task<> StreamSession::prepareSource(Start &start)
{
    // "{fps} fps, {codec}, up to {megabits} Mbps", as both sources log it.
    std::string limits = std::to_string(m_options.framesPerSecond)
        + std::string(startTexts::fpsThen) + m_options.codec + std::string(startTexts::upTo)
        + std::to_string(m_options.megabits) + std::string(startTexts::mbps);
    if (m_options.relayOnly) {
        limits += startTexts::relayOnly;
    }
    if (!m_options.source.isDisplay()) {
        // Opened only once the receiver is verified.
        log(std::string(startTexts::deviceSource)
            + std::to_string(Start::deviceLines(m_options.scale))
            + std::string(startTexts::linesAtUpTo) + limits);
        co_return;
    }
    const VirtualDisplay::Platform displayPlatform{m_platform.displays, m_platform.main};
    VirtualDisplay::movePointerOffCorners(m_platform.displays, cornerMarginPoints);
    const auto display = std::make_shared<VirtualDisplay>(displayPlatform,
                                                          std::string(startTexts::displayName),
                                                          m_options.pointsWide,
                                                          m_options.pointsHigh,
                                                          refreshRate,
                                                          displaySerial);
    VirtualDisplay::watchCorners(displayPlatform, [session = weak_from_this()] {
        if (const auto held = session.lock()) {
            held->log(startTexts::pointerLeftInCorner);
        }
    });
    m_watch.setDisplay(display);
    start.display = display;
    co_await start.sleep(m_platform.main, settleWait);
    checkRunning(start);
    display->makeExtended();
    co_await start.sleep(m_platform.main, settleWait);
    checkRunning(start);
    if (display->isMirrored()) {
        throw Failure(std::string(startTexts::stillMirrored));
    }
    display->setOnRemoved([session = weak_from_this(),
                           removed = std::weak_ptr<VirtualDisplay>(display),
                           &main = m_platform.main] {
        spawn(session, main, [removed](StreamSession &held) {
            const std::shared_ptr<VirtualDisplay> shown = removed.lock();
            if (shown && shown == held.m_watch.display() && !shown->isOnline()) {
                return held.endByItself(std::string(startTexts::displayRemoved));
            }
            return nothing();
        });
    });
    log(std::string(startTexts::displayPixels) + std::to_string(2 * display->pointsWide()) + "x"
        + std::to_string(2 * display->pointsHigh()) + std::string(startTexts::pixelsSending)
        + std::to_string(start.pixelsWide) + "x" + std::to_string(start.pixelsHigh)
        + std::string(startTexts::atUpTo) + limits);
}
