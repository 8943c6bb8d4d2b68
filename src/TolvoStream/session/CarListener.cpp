/*
 * Passes what the car says on to the session and the pointer, and works out the offset of the
 * car's clock from its answers to pings. A message with a goodbye, or with a window size when the
 * window is to be matched, is handled in a task of its own that can wait; any other is handled in
 * place without one. Both paths read reports, then sound, then input. What was logged and the best
 * round trip belong to one link, and listen starts them afresh.
 */
#include "CarListener.h"

#include <cmath>
#include <string>
#include <utility>

#include "Link.h"
#include "SendToCar.h"
#include "SessionTexts.h"
#include "StatisticsLoop.h"
#include "core/Clock.h"
#include "core/LogText.h"
#include "core/Numbers.h"
#include "core/Placeholders.h"

CarListener::CarListener(const Clock &clock,
                         PointerInjector::Platform pointer,
                         bool matchWindow,
                         Session session)
    : m_clock(clock)
    , m_pointerPlatform(pointer)
    , m_matchWindow(matchWindow)
    , m_session(std::move(session))
{}

void CarListener::listen(std::weak_ptr<void> holder, Link &link)
{
    // The largest double, so that the first usable pong always beats it and gives an offset.
    m_bestRoundTripMs = std::numeric_limits<double>::max();
    m_capsLogged = false;
    m_soundLogged.reset();
    // The link is captured weakly: it owns this callback, and a strong pointer to itself would
    // keep it alive for good.
    link.onMessage = [this, holder = std::move(holder), weakLink = link.weak_from_this()](
                         const CarMessage &message) {
        if (const std::shared_ptr<void> held = holder.lock()) {
            receive(message, weakLink);
        }
    };
}

void CarListener::receive(const CarMessage &message, const std::weak_ptr<Link> &link)
{
    // With matchWindow off a window size is ignored and the rest of its message takes the short
    // path.
    if (message.bye() || (message.view() && m_matchWindow)) {
        // Started here, not queued: a later message runs after this one reached its first wait.
        m_session.runNow([this, message, link] { return receiveWaiting(message, link); });
        return;
    }
    // The common case, touches above all, needs no wait and no task of its own.
    readReports(message);
    readSound(message);
    followInput(message, link);
}

// Takes the message by value, since the caller's reference may be gone after the first wait.
// Reports are read ahead of the goodbye, so last figures sent along with it still reach the
// session. Input comes after the refit, so a touch in the same message meets the display at its
// new size.
QCoro::Task<> CarListener::receiveWaiting(CarMessage message, std::weak_ptr<Link> link)
{
    readReports(message);
    if (message.bye()) {
        co_await m_session.carSaidBye();
        co_return; // nothing after the goodbye counts
    }
    readSound(message);
    if (const auto view = message.view(); view && m_matchWindow) {
        co_await m_session.refit(view->w, view->h);
    }
    followInput(message, link);
}

void CarListener::readReports(const CarMessage &message)
{
    if (std::optional<Json> stats = message.stats()) {
        m_session.receiverFigures(std::move(*stats));
    }
    // A receiver tells its capabilities once and its sound when it changes; repeats are not
    // logged, so that a page cannot fill the log at its message rate.
    if (const auto caps = message.caps(); caps && !m_capsLogged) {
        m_capsLogged = true;
        for (const std::string &capability : *caps) {
            m_session.log(
                fillIn(sessionTexts::receiverCapability, {{"capability", oneLine(capability)}}));
        }
    }
}

void CarListener::readSound(const CarMessage &message)
{
    // An empty m_soundLogged differs from either state, so the first report is logged. Playing,
    // playing, blocked gives two lines.
    if (const auto sound = message.sound(); sound && sound != m_soundLogged) {
        m_soundLogged = sound;
        m_session.log(*sound == CarMessage::Sound::playing ? sessionTexts::soundPlaying
                                                           : sessionTexts::soundBlocked);
    }
}

void CarListener::followInput(const CarMessage &message, const std::weak_ptr<Link> &link)
{
    if (m_pointer) {
        if (const auto touch = message.touch()) {
            const bool posted = m_pointer->touch(touch->kind, touch->x, touch->y).has_value();
            // Moves are left out, as a single drag would fill the log with them.
            if (posted && touch->kind != TouchKind::move) {
                m_session.log(fillIn(sessionTexts::touch,
                                     {{"kind", CarMessage::touchKindName(touch->kind)}}));
            }
        }
        if (const auto scroll = message.scroll()) {
            m_pointer->scroll(scroll->dx, scroll->dy);
        }
    }
    if (const auto pong = message.pong()) {
        if (const std::shared_ptr<Link> held = link.lock()) {
            answerPong(*pong, *held);
        }
    }
}

// Example: a ping left at uptime 100.00 s with clock 5000, and its pong arrives at 100.04 s with
// ct 9020. The round trip is 40 ms, the car is taken to have answered halfway, at 5020, and the
// offset sent is 4000.
void CarListener::answerPong(const CarMessage::Pong &pong, Link &link)
{
    const auto entry = link.pings.find(pong.ping);
    if (entry == link.pings.end()) {
        return;
    }
    const Link::Ping ping = entry->second;
    // Erased before the checks below, so a repeated pong finds no entry and cannot count twice.
    // The copy above is needed because erasing ends the entry's life.
    link.pings.erase(entry);
    const double age = m_clock.uptimeSeconds() - ping.uptime;
    if (!pong.ct || age > StatisticsLoop::pingLifetimeSeconds) {
        return;
    }
    const double roundTripMs = age * 1000;
    // The halfway guess is wrong by at most half the round trip, so a longer or equal one could
    // not narrow the error. Of round trips of 60, 40 and 50 ms the first two send an offset.
    if (roundTripMs >= m_bestRoundTripMs) {
        return;
    }
    m_bestRoundTripMs = roundTripMs;
    const double offset = std::round(*pong.ct - (ping.clock + roundTripMs / 2));
    m_session.send(ToCar::offset, saturatingCast<std::int64_t>(offset));
}

// A pointer already there is kept and `display` is then not looked at; to move to another display,
// touchOff comes first. After a failure the next call tries again.
bool CarListener::touchOn(DisplayId display)
{
    if (!m_pointer) {
        m_pointer = PointerInjector::create(m_pointerPlatform, display);
    }
    return m_pointer != nullptr;
}

void CarListener::touchOff()
{
    if (m_pointer) {
        m_pointer->release(); // no button stays held
        m_pointer.reset();
    }
}

// Unlike touchOff this keeps the pointer, so later touches are still followed.
void CarListener::releaseButton()
{
    if (m_pointer) {
        m_pointer->release();
    }
}

void CarListener::restartPointer()
{
    if (m_pointer) {
        m_pointer->restart();
    }
}
