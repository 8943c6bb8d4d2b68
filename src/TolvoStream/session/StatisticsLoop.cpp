/*
 * Wakes once a second while its session carries on, and every fifth time turns a connection report
 * into figures. start() launches run() detached under a fresh cancel token; run() sleeps, then
 * hands the state of this run to pass(), which calls ping() and, on every fifth tick, step().
 * Rates come from the growth of running totals kept in that state. The session is reached through
 * callbacks alone, and the code asks again after a wait whether to go on, since a stop may have
 * come meanwhile.
 */
#include "StatisticsLoop.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "Link.h"
#include "SessionTexts.h"
#include "StatsReading.h"
#include "TolvoStream/sources/FrameCounter.h"
#include "core/Clock.h"
#include "core/Detached.h"
#include "core/Numbers.h"
#include "core/Placeholders.h"
#include "core/Scheduler.h"

using namespace std::chrono_literals;

namespace {

constexpr auto sampleEvery = 1s;
constexpr int statisticsEvery = 5; // seconds, which the figures per second divide by

double wallClockMs(const Clock &clock)
{
    return std::chrono::duration<double, std::milli>(clock.wallNow().time_since_epoch()).count();
}

} // namespace

StatisticsLoop::StatisticsLoop(Scheduler &main,
                               const Clock &clock,
                               PhonePathWatch phonePath,
                               Session session)
    : m_main(main)
    , m_clock(clock)
    , m_phonePath(std::move(phonePath))
    , m_session(std::move(session))
{}

void StatisticsLoop::start(std::weak_ptr<void> holder,
                           std::shared_ptr<Link> link,
                           std::shared_ptr<FrameCounter> oneSecond,
                           std::shared_ptr<FrameCounter> fiveSeconds)
{
    // An earlier loop is cancelled first; otherwise both would go on pinging and feeding figures
    // to the session.
    stop();
    m_token.emplace();
    // The tick and the last totals are not given here, so each start counts from 0.
    detach(run(std::move(holder),
               this,
               *m_token,
               {.link = std::move(link),
                .oneSecond = std::move(oneSecond),
                .fiveSeconds = std::move(fiveSeconds)}),
           "the session's statistics loop");
}

void StatisticsLoop::stop()
{
    if (m_token) {
        m_token->cancel();
        m_token.reset();
    }
}

// Holds the loop's owner between its passes, so that the loop never keeps it.
QCoro::Task<>
StatisticsLoop::run(std::weak_ptr<void> holder, StatisticsLoop *loop, CancelToken token, Run run)
{
    while (!token.isCancelled()) {
        // This lock lasts only for the test. Held across the sleep, it would keep the owner alive
        // for up to a second.
        if (const auto held = holder.lock(); !held || !loop->m_session.carriesOn()) {
            break;
        }
        co_await loop->m_main.sleep(sampleEvery, token);
        // A cancelled loop ends here: the stop that cancels it is under way.
        const std::shared_ptr<void> held = holder.lock();
        // `loop` is a plain pointer into the owner, so it is used again only when this lock
        // succeeded; the lock then lasts through the pass.
        if (token.isCancelled() || !held) {
            break;
        }
        if (!co_await loop->pass(run)) {
            break;
        }
    }
}

QCoro::Task<bool> StatisticsLoop::pass(Run &run)
{
    if (!m_session.carriesOn()) {
        co_return false;
    }
    ++run.tick;
    co_await m_session.checkScreen();
    if (!m_session.carriesOn()) {
        co_return false;
    }
    m_session.captured(run.oneSecond->take());
    ping(run);
    // The tick was raised above, so the first reading comes at tick 5, after five sleeps.
    if (run.tick % statisticsEvery == 0) {
        const std::optional<rtc::StatsReport> report = co_await m_session.readStatistics();
        if (!m_session.carriesOn()) {
            co_return false;
        }
        if (report) {
            step(*report, run);
        }
    }
    co_return true;
}

void StatisticsLoop::ping(Run &run)
{
    const double uptime = m_clock.uptimeSeconds();
    // Pings the car never answered go after a while, so the table stays small.
    std::erase_if(run.link->pings, [uptime](const auto &entry) {
        return uptime - entry.second.uptime > pingLifetimeSeconds;
    });
    const std::string text = std::to_string(run.tick);
    // Stored before it is sent, so that an answer finds its entry. The uptime serves to tell the
    // ping's age.
    run.link->pings[text] = {uptime, wallClockMs(m_clock)};
    m_session.ping(text);
}

void StatisticsLoop::step(const rtc::StatsReport &report, Run &run)
{
    // Starting from the present figures keeps the old values where the report has no video or no
    // chosen pair.
    SessionNumbers working = m_session.numbers();
    working.capturedFps = run.fiveSeconds->take() / statisticsEvery;

    const StatsReading reading = readStats(report);
    for (const StatsReading::Video &video : reading.videos) {
        // The report gives running totals: from 1000 to 1149 frames is 149 / 5 = 29.8, cut to 29.
        working.sentFps = saturatingCast<int>(
            std::trunc((video.framesEncoded - run.lastFramesEncoded) / statisticsEvery));
        // Bytes to megabits per second: 1,250,000 more bytes * 8 / 5 / 1e6 = 2.
        working.megabits = (video.bytesSent - run.lastBytesSent) * 8 / statisticsEvery / 1e6;
        working.width = video.width;
        working.height = video.height;
        working.encoder = video.encoder;
        working.limitedBy = video.limitedBy;
        run.lastFramesEncoded = video.framesEncoded;
        run.lastBytesSent = video.bytesSent;
    }
    if (reading.pair) {
        working.roundTripMs = reading.pair->roundTripMs;
        working.path = reading.pair->path;
    }
    m_phonePath.follow(working.path);
    if (reading.paths && *reading.paths != m_lastCensus) {
        // Kept in the loop and not in the run, so a new start does not log an unchanged census
        // again.
        m_lastCensus = *reading.paths;
        m_session.log(fillIn(sessionTexts::paths, {{"census", m_lastCensus}}));
    }
    m_session.figures(std::move(working));
}
