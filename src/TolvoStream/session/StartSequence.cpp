// The order of a start's stages, its waits and running checks, and the first stage: the knock at
// the service and the picture's source.
#include "StartSequence.h"

#include <chrono>
#include <stop_token>

#include "CaptureWatch.h"
#include "PictureControl.h"
#include "SessionTexts.h"
#include "StartTexts.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "TolvoStream/start/SessionFailure.h"
#include "core/Placeholders.h"
#include "core/Scheduler.h"
#include "core/TaskCancelled.h"

using namespace std::chrono_literals;

namespace {

constexpr double cornerMarginPoints = 80;
constexpr double refreshRate = 60;
constexpr std::uint32_t displaySerial = 1;
// Each lets the window system settle the extra display.
constexpr auto settleWait = 1500ms;
constexpr std::string_view knockCommand = "knock";

} // namespace

// Sleeps on the start's own token, so a cancel ends the wait early. The sleep then yields true,
// and the exception unwinds the stage that was waiting.
QCoro::Task<> StartValues::sleep(Scheduler &main, std::chrono::nanoseconds delay) const
{
    // Awaited apart from the condition: GCC 12 miscompiles a co_await inside one.
    const bool cancelled = co_await main.sleep(delay, token);
    if (cancelled) {
        throw TaskCancelled();
    }
}

// Returns normally whether the limit passed, `wake` was cancelled or the start was. The caller has
// to look at its own condition afterwards and ask throwIfCancelled() about the start.
QCoro::Task<>
StartValues::waitFor(Scheduler &main, std::chrono::nanoseconds limit, CancelToken wake) const
{
    // Passes a cancel of the start on to `wake`, since the sleep takes one token. If the start is
    // cancelled already, the callback runs right here; it is unregistered when the wait is over.
    const std::stop_callback relay(token.stopToken(), [wake]() mutable { wake.cancel(); });
    co_await main.sleep(limit, wake);
}

void StartValues::throwIfCancelled() const
{
    if (token.isCancelled()) {
        throw TaskCancelled();
    }
}

StartSequence::StartSequence(Session session, CancelToken token)
    : m_session(std::move(session))
    , m_start(std::move(token))
{}

// The stages build on each other through m_start and the session's held objects: makeConnection()
// needs the factory and the display made before it. An exception from any stage after the knock
// ends the start.
QCoro::Task<> StartSequence::run()
{
    try {
        Json body = {{"room", m_session.options.room}};
        co_await rendezvous::api(m_session.platform.service,
                                 std::string(knockCommand),
                                 std::move(body));
    } catch (const std::exception &) {
        // The start goes on without its knock; the "ice" call reports a service that is gone.
    }
    // Before prepareSource(), which hands the watch its display.
    m_session.watch.begin(m_session.holder);
    m_session.picture.setAdapting(m_session.options.adapt);
    // 1280 × 732 points at scale 2 make 2560 × 1464 pixels.
    m_start.pixelsWide = m_session.options.scale * m_session.options.pointsWide;
    m_start.pixelsHigh = m_session.options.scale * m_session.options.pointsHigh;
    co_await prepareSource();
    makeFactory();
    const rtc::Configuration configuration = co_await iceConfiguration();
    makeConnection(configuration);
    co_await exchange();
    co_await prove();
    co_await startMedia();
    co_await goLive();
}

// The order of the tests matters: when a stop also took the channel down, the start ends as
// cancelled and not as a lost connection.
void StartSequence::checkRunning() const
{
    // A stop, and maybe a new start since, leave this start behind.
    if (!m_session.current()) {
        throw SessionCancelled();
    }
    if (m_start.channelState->lost()) {
        throw SessionFailure(std::string(sessionTexts::connectionLost));
    }
}

// For the extra display this takes two settling waits, three seconds in all, each followed by
// checkRunning() because the session may stop meanwhile. A capture device only gets its log line
// here.
QCoro::Task<> StartSequence::prepareSource()
{
    // As both sources log it.
    const std::string limits =
        fillIn(m_session.options.relayOnly ? startTexts::limitsRelayOnly : startTexts::limits,
               {{"fps", std::to_string(m_session.options.framesPerSecond)},
                {"codec", m_session.options.codec},
                {"megabits", std::to_string(m_session.options.megabits)}});
    if (!m_session.options.source.isDisplay()) {
        // Opened only once the receiver is verified.
        m_session.log(
            fillIn(startTexts::deviceSource,
                   {{"lines", std::to_string(StartValues::deviceLines(m_session.options.scale))},
                    {"limits", limits}}));
        co_return;
    }
    const VirtualDisplay::Platform displayPlatform{m_session.platform.displays,
                                                   m_session.platform.main};
    VirtualDisplay::movePointerOffCorners(m_session.platform.displays, cornerMarginPoints);
    const auto display = std::make_shared<VirtualDisplay>(displayPlatform,
                                                          std::string(startTexts::displayName),
                                                          m_session.options.pointsWide,
                                                          m_session.options.pointsHigh,
                                                          refreshRate,
                                                          displaySerial);
    // The callback holds the session weakly, so it does not keep the session alive and logs
    // nothing once it is gone.
    VirtualDisplay::watchCorners(displayPlatform, [holder = m_session.holder, log = m_session.log] {
        if (const auto held = holder.lock()) {
            log(startTexts::pointerLeftInCorner);
        }
    });
    // Before the first wait, so the watch already knows the display if the session stops while it
    // settles.
    m_session.watch.setDisplay(display);
    m_start.display = display;
    co_await m_start.sleep(m_session.platform.main, settleWait);
    checkRunning();
    display->makeExtended();
    co_await m_start.sleep(m_session.platform.main, settleWait);
    checkRunning();
    // Asked only after the second wait: right after makeExtended() the answer could still be the
    // old arrangement.
    if (display->isMirrored()) {
        throw SessionFailure(std::string(startTexts::stillMirrored));
    }
    // The display stores this callback, so a shared pointer to itself in it would keep the display
    // alive for good.
    display->setOnRemoved([removed = m_session.displayRemoved,
                           display = std::weak_ptr<VirtualDisplay>(display)] { removed(display); });
    // The display is logged at two pixels per point whatever the scale: at scale 1, 1280 × 732
    // points read "2560x1464" for the display and "1280x732" for what is sent.
    m_session.log(fillIn(
        startTexts::displaySource,
        {{"display",
          std::to_string(2 * display->pointsWide()) + "x"
              + std::to_string(2 * display->pointsHigh())},
         {"sent", std::to_string(m_start.pixelsWide) + "x" + std::to_string(m_start.pixelsHigh)},
         {"limits", limits}}));
}
