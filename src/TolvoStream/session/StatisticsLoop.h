#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "PhonePathWatch.h"
#include "SessionNumbers.h"
#include "core/CancelToken.h"

class Clock;
class FrameCounter;
class Link;
class Scheduler;
struct StatsReading;

// The one-second loop of a live session: each second the session's own check and the frames
// captured, then a ping to the car; every fifth second the connection's statistics read into the
// figures, the path through the phone followed and the paths line logged when it changed.
// Main thread only.
class StatisticsLoop
{
public:
    // A ping older than this tells nothing about the clocks any more: the loop drops it from the
    // table, and its late answer gives no offset.
    static constexpr double pingLifetimeSeconds = 60;

    // What the loop asks of the session it runs for.
    struct Session
    {
        // Whether the session runs and no stop is under way; asked again after every wait.
        std::function<bool()> carriesOn;
        // Awaited first in each second.
        std::function<QCoro::Task<>()> checkScreen;
        // The frames captured in the second that passed.
        std::function<void(int captured)> captured;
        std::function<void(const std::string &tick)> ping;
        // The connection's statistics report; none without a connection.
        std::function<QCoro::Task<std::optional<rtc::StatsReport>>()> readStatistics;
        // The session's figures, which a reading starts from.
        std::function<SessionNumbers()> numbers;
        // The figures of one reading, for the session to judge and keep.
        std::function<void(SessionNumbers figures)> figures;
        std::function<void(std::string_view message)> log;
    };

    // The scheduler and the clock must outlive the loop.
    StatisticsLoop(Scheduler &main, const Clock &clock, PhonePathWatch phonePath, Session session);

    ~StatisticsLoop() { stop(); }

    StatisticsLoop(const StatisticsLoop &) = delete;
    StatisticsLoop &operator=(const StatisticsLoop &) = delete;

    // Starts the loop anew over the link's ping table and the capture's two frame counters.
    // `holder` owns the loop: each pass holds it, and the loop ends once it is gone.
    void start(std::weak_ptr<void> holder,
               std::shared_ptr<Link> link,
               std::shared_ptr<FrameCounter> oneSecond,
               std::shared_ptr<FrameCounter> fiveSeconds);
    // Ends the loop at its next wait; a pass under way does nothing more.
    void stop();

    // The phone's path was offered on this media line.
    void phonePathOffered(std::string mid) { m_phonePath.offered(std::move(mid)); }

private:
    // What one run of the loop carries from pass to pass.
    struct Run
    {
        std::shared_ptr<Link> link;
        std::shared_ptr<FrameCounter> oneSecond;
        std::shared_ptr<FrameCounter> fiveSeconds;
        int tick = 0; // seconds since the loop began
        double lastFramesEncoded = 0;
        double lastBytesSent = 0;
    };

    static QCoro::Task<>
    run(std::weak_ptr<void> holder, StatisticsLoop *loop, CancelToken token, Run run);
    // One pass of the loop; false when the loop ends.
    QCoro::Task<bool> pass(Run &run);
    void ping(Run &run);
    void step(const rtc::StatsReport &report, Run &run);

    Scheduler &m_main;
    const Clock &m_clock;
    PhonePathWatch m_phonePath;
    Session m_session;
    std::optional<CancelToken> m_token;
    std::string m_lastCensus; // the last paths text logged
};
