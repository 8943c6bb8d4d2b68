// How the session's parts call back into it. Each call comes from within a task or a pass of the
// statistics loop that holds the session, or from a callback that checked it still exists.
#include "CaptureWatch.h"
#include "CarListener.h"
#include "SendToCar.h"
#include "SessionTexts.h"
#include "StartTexts.h"
#include "StatisticsLoop.h"
#include "StreamSession.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "core/Clock.h"
#include "platform/rtc/PeerConnection.h"

namespace {

// A finished task for the callbacks below that find nothing to do, so that both branches of such a
// lambda return a QCoro::Task<>.
QCoro::Task<> nothing()
{
    co_return;
}

// Takes the connection by value, so the coroutine owns a share of it and it outlives the wait even
// if the session drops its own meanwhile. Without a connection the answer is nullopt, not an
// error.
QCoro::Task<std::optional<rtc::StatsReport>>
statisticsOf(std::shared_ptr<rtc::PeerConnection> connection)
{
    if (!connection) {
        co_return std::nullopt;
    }
    co_return co_await connection->getStats();
}

} // namespace

// The start's stages call the session from within the start's task, which holds the session; what
// they install elsewhere holds it weakly.
StartSequence::Session StreamSession::startCalls(int number)
{
    // The number is captured by value, while m_isRunning and m_starts are read at each call. A
    // start made with number 3 therefore stops being current as soon as m_starts becomes 4 or the
    // session no longer runs.
    return {.platform = m_platform,
            .options = m_options,
            .held = m_held,
            .numbers = m_numbers,
            .watch = m_watch,
            .picture = m_picture,
            .statistics = m_statistics,
            .car = m_car,
            .confirm = confirm,
            .holder = weak_from_this(),
            .current = [this, number] { return m_isRunning && number == m_starts; },
            .log = [this](std::string_view message) { log(message); },
            .logOutside = [this](std::string_view message,
                                 std::string_view outside) { log(message, outside); },
            .send = [this](ToCar key, const Json &value) { send(key, value); },
            .watchLink = [this](Link &link) { watchLink(link); },
            .displayRemoved =
                [session = weak_from_this(),
                 &main = m_platform.main](std::weak_ptr<VirtualDisplay> removed) {
                    spawn(session, main, [removed](StreamSession &held) {
                        const std::shared_ptr<VirtualDisplay> shown = removed.lock();
                        // Ends the session only if the removed display still exists, is the one
                        // the watch holds now and is offline. A late message about a display that
                        // has been replaced, or is online again, does nothing.
                        if (shown && shown == held.m_watch.display() && !shown->isOnline()) {
                            return held.endByItself(std::string(startTexts::displayRemoved));
                        }
                        return nothing();
                    });
                },
            .deviceStopped =
                [session = weak_from_this(), &main = m_platform.main](const std::string &reason) {
                    // The reason is copied into the work, because the parameter is a reference
                    // that need not outlive this callback.
                    spawn(session, main, [reason](StreamSession &held) {
                        return held.deviceStopped(reason);
                    });
                },
            .mediaFlows = [this] { m_live = true; },
            .listenToCar =
                [this] {
                    listenToCar();
                }};
}

// The statistics loop and the phone path's watch call the session only from within a pass of the
// loop, which holds the session.
PhonePathWatch StreamSession::phonePathWatch()
{
    return {m_platform.interfaces,
            {.addCandidate =
                 [this](const rtc::IceCandidate &candidate) {
                     // The connection is looked up for each candidate instead of being captured,
                     // so a candidate that arrives after the connection is gone is dropped.
                     if (m_held.connection) {
                         // The outcome is ignored: a candidate that is turned down changes nothing
                         // here.
                         m_held.connection->addIceCandidate(candidate,
                                                            [](std::optional<std::string>) {});
                     }
                 },
             .log = [this](std::string_view message) { log(message); },
             .notice =
                 [this](std::string_view text) {
                     notice(text);
                 }}};
}

StatisticsLoop::Session StreamSession::statisticsCalls()
{
    // A stop under way ends the loop's work as soon as m_stopping is set, even while m_isRunning
    // is still true.
    return {.carriesOn = [this] { return m_isRunning && !m_stopping; },
            .checkScreen = [this] { return m_watch.checkNotMirrored(); },
            .captured =
                [this](int captured) {
                    // The test is on the optional, not on the bool in it: a contained false is
                    // stored, while an empty result leaves the earlier value standing.
                    if (const std::optional<bool> moving = m_picture.second(captured)) {
                        m_numbers.moving = *moving; // reported with the next reading
                    }
                },
            .ping = [this](const std::string &tick) { send(ToCar::ping, tick); },
            .readStatistics = [this] { return statisticsOf(m_held.connection); },
            .numbers = [this] { return m_numbers; },
            .figures = [this](Numbers figures) { takeFigures(std::move(figures)); },
            .log =
                [this](std::string_view message) {
                    log(message);
                }};
}

// The order matters. The picture judges the reading first, so that the level written into the
// figures already reflects it, and m_numbers is replaced before changed() and the log line run.
// The whole record is replaced, so values such as moving and receiver last only if the figures
// carry them.
void StreamSession::takeFigures(Numbers figures)
{
    m_picture.judge(figures.sentFps,
                    figures.receiver,
                    figures.roundTripMs,
                    m_platform.clock.continuousNow());
    figures.level = m_picture.level();
    // Level 0 gives an empty text and level 2 the name of ladder[2]. A level must stay below the
    // ladder's length, since the index is not checked here.
    figures.steppedDown =
        figures.level > 0 ? std::string(Adapter::ladder[std::size_t(figures.level)].name) : "";
    m_numbers = std::move(figures);
    changed();
    log(summary());
}

// The lambdas hold the session by a bare pointer, so none may be called once it is gone.
CarListener::Session StreamSession::carCalls()
{
    return {.receiverFigures =
                [this](Json figures) {
                    // Stored at once, outside takeFigures(); the picture is not judged here.
                    m_numbers.receiver = std::move(figures);
                    changed();
                },
            .log = [this](std::string_view message) { log(message); },
            .send = [this](ToCar key, const Json &value) { send(key, value); },
            .runNow =
                [this](std::function<QCoro::Task<>()> work) {
                    // The listener's work takes no argument while runNow() passes the session, so
                    // a wrapper drops it. The work is moved into the wrapper, which owns it from
                    // then on.
                    runNow([work = std::move(work)](StreamSession &) { return work(); });
                },
            .carSaidBye = [this] { return endByItself(std::string(sessionTexts::endedFromCar)); },
            .refit =
                [this](std::int32_t wide, std::int32_t high) {
                    return m_watch.refit(wide, high);
                }};
}

CaptureWatch::Session StreamSession::watchCalls()
{
    // While a stop is under way, running can still be true when carriesOn is already false. The
    // live flag is the one that mediaFlows in startCalls() sets.
    return {.running = [this] { return m_isRunning; },
            .carriesOn = [this] { return m_isRunning && !m_stopping; },
            .live = [this] { return m_live; },
            .endByItself = [this](std::string reason) { return endByItself(std::move(reason)); },
            .log = [this](std::string_view message) { log(message); },
            .notice = [this](std::string_view text) { notice(text); },
            .releaseButton = [this] { m_car.releaseButton(); },
            .restartPointer =
                [this] {
                    m_car.restartPointer();
                }};
}
