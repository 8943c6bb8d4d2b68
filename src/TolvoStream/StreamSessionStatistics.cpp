// The one-second loop of a live session, and every fifth second its statistics step: the
// figures, the path through the phone (PhonePathWatch), the paths line, the ladder's judgement and the census.
#include <chrono>
#include <cmath>

#include "FrameCounter.h"
#include "Link.h"
#include "SendToCar.h"
#include "SessionTexts.h"
#include "StatsReading.h"
#include "StreamSession.h"
#include "core/Clock.h"
#include "core/Detached.h"
#include "core/Numbers.h"
#include "core/Scheduler.h"
#include "platform/rtc/PeerConnection.h"

using namespace std::chrono_literals;

namespace {

constexpr auto second = 1s;
constexpr int statisticsEvery = 5; // seconds, which the figures per second divide by

// Milliseconds since the clock's epoch, with the fraction kept because the duration counts in
// double.
double wallClockMs(const Clock &clock)
{
    return std::chrono::duration<double, std::milli>(clock.wallNow().time_since_epoch()).count();
}

} // namespace

// Starts a fresh loop with its own token and ends the one before it, so two loops never go on
// pinging side by side.
void StreamSession::startStatistics(std::shared_ptr<FrameCounter> oneSecond,
                                    std::shared_ptr<FrameCounter> fiveSeconds)
{
    // Cancelled before the token is replaced: afterwards nothing here could reach the old loop,
    // which holds its own copy.
    if (m_statsTask) {
        m_statsTask->cancel();
    }
    m_statsTask.emplace();
    // The loop gets the link of this moment and keeps it, even if `m_link` is replaced later.
    detach(runStatistics(weak_from_this(),
                         m_platform.main,
                         *m_statsTask,
                         m_link,
                         std::move(oneSecond),
                         std::move(fiveSeconds)),
           "the session's statistics loop");
}

// Holds the session weakly between its passes, so that the loop never keeps it.
QCoro::Task<> StreamSession::runStatistics(std::weak_ptr<StreamSession> session,
                                           Scheduler &main,
                                           CancelToken token,
                                           std::shared_ptr<Link> link,
                                           std::shared_ptr<FrameCounter> oneSecond,
                                           std::shared_ptr<FrameCounter> fiveSeconds)
{
    // Lives as long as this loop, so the tick and the last totals carry over from pass to pass.
    StatisticsLoop loop;
    while (!token.isCancelled()) {
        // This strong reference ends with the if statement. Held any longer, it would keep the
        // session alive through the sleep.
        if (const auto held = session.lock(); !held || !held->m_isRunning) {
            break;
        }
        co_await main.sleep(second, token);
        // A cancelled loop ends here: the stop that cancels it is under way.
        const std::shared_ptr<StreamSession> held = session.lock();
        if (token.isCancelled() || !held) {
            break;
        }
        // `held` keeps the session alive through the waits inside the pass. The next second is
        // counted from the end of the pass.
        const bool goesOn = co_await held->statisticsSecond(loop, *link, *oneSecond, *fiveSeconds);
        if (!goesOn) {
            break;
        }
    }
}

// One pass; false ends the loop. The mirroring check comes first because it can pause the capture
// or end the session.
QCoro::Task<bool> StreamSession::statisticsSecond(StatisticsLoop &loop,
                                                  Link &link,
                                                  FrameCounter &oneSecond,
                                                  FrameCounter &fiveSeconds)
{
    // Checked again after every wait: a stop under way (its goodbye is out) ends the loop too.
    const auto carriesOn = [this] {
        return m_isRunning && !m_stopping;
    };
    if (!carriesOn()) {
        co_return false;
    }
    ++loop.tick;
    co_await checkNotMirrored();
    if (!carriesOn()) {
        co_return false;
    }
    const int captured = oneSecond.take();
    if (m_options.followMotion) {
        // No verdict means no call, so what the last verdict set stays.
        if (const std::optional<bool> verdict =
                m_motion.judge(captured, m_options.framesPerSecond)) {
            follow(*verdict);
        }
    }
    if (m_options.softStart && m_options.followMotion) {
        softStep();
    }
    ping(loop.tick, link);
    // Runs at ticks 5, 10, 15 and so on; without a connection the step is skipped.
    if (loop.tick % statisticsEvery == 0 && m_connection) {
        // A copy, so the connection outlives the wait even if a stop lets go of the member.
        const std::shared_ptr<rtc::PeerConnection> connection = m_connection;
        const rtc::StatsReport report = co_await connection->getStats();
        if (!carriesOn()) {
            co_return false;
        }
        statisticsStep(report, loop, fiveSeconds);
    }
    co_return true;
}

// Ages are measured by uptime, which a change of the wall clock does not disturb.
void StreamSession::ping(int tick, Link &link)
{
    const double uptime = m_platform.clock.uptimeSeconds();
    // Pings the car never answered go after a while, so the table stays small.
    std::erase_if(link.pings, [uptime](const auto &entry) {
        return uptime - entry.second.uptime > pingLifetimeSeconds;
    });
    const std::string text = std::to_string(tick);
    // Entered before it is sent, so that an answer finds its entry.
    link.pings[text] = {uptime, wallClockMs(m_platform.clock)};
    send(ToCar::ping, text);
}

// Fills a copy of the numbers and puts it back at the end, so a figure missing from the report
// keeps its last value. There is no wait in between, but a call that wrote to `m_numbers` directly
// would be overwritten.
void StreamSession::statisticsStep(const rtc::StatsReport &report,
                                   StatisticsLoop &loop,
                                   FrameCounter &fiveSeconds)
{
    Numbers working = m_numbers;
    working.capturedFps = fiveSeconds.take() / statisticsEvery;

    const StatsReading reading = readStats(report);
    for (const StatsReading::Video &video : reading.videos) {
        // The report gives running totals, so the rate is the growth since the last step: from
        // 1500 to 1649 frames is 149, over 5 seconds 29.8, cut to 29.
        working.sentFps = saturatingCast<int>(
            std::trunc((video.framesEncoded - loop.lastFramesEncoded) / statisticsEvery));
        // Bytes to megabits per second: 2,500,000 bytes are 20,000,000 bits, over 5 seconds 4.0.
        working.megabits = (video.bytesSent - loop.lastBytesSent) * 8 / statisticsEvery / 1e6;
        working.width = video.width;
        working.height = video.height;
        working.encoder = video.encoder;
        working.limitedBy = video.limitedBy;
        // Stored only after both differences are taken; earlier, they would come out as zero.
        loop.lastFramesEncoded = video.framesEncoded;
        loop.lastBytesSent = video.bytesSent;
    }
    if (reading.pair) {
        working.roundTripMs = reading.pair->roundTripMs;
        working.path = reading.pair->path;
    }
    m_phonePath.follow(working.path);
    // Logged only when it differs from the last one, so a steady connection does not repeat the
    // line.
    if (reading.paths && *reading.paths != m_lastCensus) {
        m_lastCensus = *reading.paths;
        log(std::string(sessionTexts::paths) + m_lastCensus);
    }
    // Judges this step's figures from the copy, as `m_numbers` still holds the previous ones.
    if (m_adaptOn) {
        if (const std::optional<Adapter::Change> change =
                m_adapter.judge(working.sentFps,
                                working.receiver,
                                working.roundTripMs,
                                m_platform.clock.continuousNow())) {
            apply(*change);
        }
    }
    // Read after the judgement, so that a change of level made just now shows in these numbers.
    working.level = m_adapter.level;
    // Level 0 gives an empty name. The ladder is indexed without a range check, so the level must
    // stay below its length.
    working.steppedDown =
        m_adapter.level > 0 ? std::string(Adapter::ladder[std::size_t(m_adapter.level)].name) : "";
    // Stored before the two calls below, which are handed no figures of their own.
    m_numbers = std::move(working);
    changed();
    log(summary());
}
