// What the car says once the media runs, and the two controls the owner uses on a live session:
// touch on or off, and the screen lock.
#include <cmath>
#include <limits>

#include "Link.h"
#include "SendToCar.h"
#include "SessionTexts.h"
#include "StreamSession.h"
#include "TolvoDisplayKit/PointerInjector.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "core/Clock.h"
#include "core/Numbers.h"

// Each message from the link enters through the handler set here, which does nothing once the
// session is gone. A goodbye, or a view while the window is matched, becomes a task because it has
// to wait; the rest is read directly in the call. Both paths use the same readers in the same
// order, reports, sound, then input and pongs, except that a goodbye ends the session after the
// reports. The best round trip lives as long as the handler, so one call of this method means one
// series of measurements. The link is captured weakly because it owns the handler and would
// otherwise keep itself alive.
void StreamSession::listenToCar()
{
    if (!m_link) {
        return;
    }
    // Only a round trip shorter than every earlier one gives a new offset.
    auto bestRoundTripMs = std::make_shared<double>(std::numeric_limits<double>::max());
    m_link->onMessage = [session = weak_from_this(),
                         link = std::weak_ptr<Link>(m_link),
                         bestRoundTripMs](const CarMessage &message) {
        if (const auto held = session.lock()) {
            held->receiveCarMessage(message, link, bestRoundTripMs);
        }
    };
}

void StreamSession::receiveCarMessage(const CarMessage &message,
                                      const std::weak_ptr<Link> &link,
                                      const std::shared_ptr<double> &bestRoundTripMs)
{
    // A view that arrives while the window is not matched takes the direct path below, where
    // nothing reads it.
    if (message.bye() || (message.view() && m_options.matchWindow)) {
        // Started here, not queued: a later message runs after this one reached its first wait.
        runNow([message, link, bestRoundTripMs](StreamSession &s) {
            return s.handleCarMessage(message, link, bestRoundTripMs);
        });
        return;
    }
    // The common case, touches above all, needs no wait and no task of its own.
    readReports(message);
    readSound(message);
    followInput(message, link, *bestRoundTripMs);
}

QCoro::Task<> StreamSession::handleCarMessage(CarMessage message,
                                              std::weak_ptr<Link> link,
                                              std::shared_ptr<double> bestRoundTripMs)
{
    readReports(message);
    if (message.bye()) {
        co_await endByItself(std::string(sessionTexts::endedFromCar));
        co_return; // nothing after the goodbye counts
    }
    readSound(message);
    if (const auto view = message.view(); view && m_options.matchWindow) {
        co_await refit(view->w, view->h);
    }
    followInput(message, link, *bestRoundTripMs);
}

void StreamSession::readReports(const CarMessage &message)
{
    if (std::optional<Json> stats = message.stats()) {
        m_numbers.receiver = std::move(*stats);
        changed();
    }
    if (const auto caps = message.caps()) {
        for (const std::string &capability : *caps) {
            // The capability is the car's own text, so it goes in as the outside part of the line,
            // which is kept on one line.
            log(sessionTexts::receiverCapability, capability);
        }
    }
}

void StreamSession::readSound(const CarMessage &message)
{
    if (const auto sound = message.sound()) {
        log(*sound == CarMessage::Sound::playing ? sessionTexts::soundPlaying
                                                 : sessionTexts::soundBlocked);
    }
}

void StreamSession::followInput(const CarMessage &message,
                                const std::weak_ptr<Link> &link,
                                double &bestRoundTripMs)
{
    // With touch off, touches and scrolls are dropped here, while the pong below is still read.
    if (m_pointer) {
        if (const auto touch = message.touch()) {
            const bool posted = m_pointer->touch(touch->kind, touch->x, touch->y).has_value();
            // Moves are left out of the log because one drag brings a long run of them; a touch
            // that was not posted is not logged either.
            if (posted && touch->kind != TouchKind::move) {
                log(std::string(sessionTexts::touchKind)
                    + std::string(CarMessage::touchKindName(touch->kind)));
            }
        }
        if (const auto scroll = message.scroll()) {
            m_pointer->scroll(scroll->dx, scroll->dy);
        }
    }
    if (const auto pong = message.pong()) {
        // On the task's path a refit may have waited before this point, so the link can be gone by
        // now.
        if (const std::shared_ptr<Link> held = link.lock()) {
            answerPong(*pong, *held, bestRoundTripMs);
        }
    }
}

void StreamSession::answerPong(const CarMessage::Pong &pong, Link &link, double &bestRoundTripMs)
{
    // An unknown number, or a second pong to the same ping, finds no entry and changes nothing.
    const auto entry = link.pings.find(pong.ping);
    if (entry == link.pings.end()) {
        return;
    }
    const Link::Ping ping = entry->second;
    // Erased before the checks below, so a pong that is too old or carries no clock value still
    // uses up its ping.
    link.pings.erase(entry);
    const double age = m_platform.clock.uptimeSeconds() - ping.uptime;
    if (!pong.ct || age > pingLifetimeSeconds) {
        return;
    }
    const double roundTripMs = age * 1000;
    if (roundTripMs >= bestRoundTripMs) {
        return;
    }
    bestRoundTripMs = roundTripMs;
    // Takes the car's clock reading as made halfway through the round trip. With a ping sent at
    // 1000, a round trip of 40 ms and a car clock of 1520, the offset is 1520 - (1000 + 20) = 500.
    // The shorter the trip, the smaller the error of that halfway guess, which is why a slower
    // pong is ignored.
    const double offset = std::round(*pong.ct - (ping.clock + roundTripMs / 2));
    send(ToCar::offset, saturatingCast<std::int64_t>(offset));
}

bool StreamSession::setTouch(bool on)
{
    if (!m_isRunning || !m_display) {
        return false;
    }
    if (!on && m_pointer) {
        m_pointer->release(); // no button stays held
        m_pointer.reset();
    } else if (on && !m_pointer) {
        m_pointer = PointerInjector::create(pointerPlatform(), m_display->displayID());
        if (!m_pointer) {
            log(sessionTexts::touchNotAllowed);
        }
    }
    // Taken from the injector and not from `on`, so the car and the caller hear false when the
    // injector could not be made.
    const bool touchOn = m_pointer != nullptr;
    send(ToCar::touchOk, touchOn);
    return touchOn;
}

PointerInjector::Platform StreamSession::pointerPlatform() const
{
    return {m_platform.displays, m_platform.pointerEvents, m_platform.clock};
}

void StreamSession::setLocked(bool locked)
{
    log(locked ? sessionTexts::lockedTold : sessionTexts::unlockedTold);
    send(ToCar::locked, locked);
}
