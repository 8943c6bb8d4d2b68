#include "OurSession.h"

#include <chrono>
#include <exception>
#include <functional>

#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include "LiveSession.h"
#include "PanelPictureStage.h"

namespace {

constexpr std::chrono::seconds firstFrameSafetyTimeout{60};
// What the start spends on waiting for the extra display whatever the machine, left out of
// the time to the first frame.
constexpr double fixedDisplayWaitsMs = 3000;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop for `seconds`, calling `everySecond` once a second. A benchmark's wait:
// the time itself is what is measured.
void keepRunning(int seconds, const std::function<void()> &everySecond)
{
    QEventLoop loop;
    QTimer ticks;
    int left = seconds;
    QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
        everySecond();
        if (--left <= 0) {
            loop.quit();
        }
    });
    ticks.start(std::chrono::seconds(1));
    loop.exec();
}

// Fixed settings, so that the figures do not drift.
StreamSession::Options optionsFor(const BenchCase &benchCase)
{
    StreamSession::Options options = LiveSession::options();
    options.pointsWide = benchCase.pointsWide;
    options.pointsHigh = benchCase.pointsHigh;
    options.scale = benchCase.scale;
    options.framesPerSecond = benchCase.fps;
    options.codec = benchCase.codec;
    options.megabits = benchBitrateBps / 1'000'000;
    options.startLevel = 0;
    options.adapt = false;
    options.softStart = false;
    options.matchWindow = false;
    options.followMotion = false;
    return options;
}

Measured measureLive(LiveSession &live, int warmUpSeconds, int measureSeconds)
{
    ReceiverHarness &page = live.page();
    StreamSession &session = live.session();
    const Json shown =
        page.waitForReceiver("r.picture.firstFrameAt !== null", firstFrameSafetyTimeout);
    const double firstFrameMs =
        shown["picture"]["firstFrameAt"].get<double>() - live.startedAtMs() - fixedDisplayWaitsMs;
    keepRunning(warmUpSeconds, [] {});

    page.measurePicture("start");
    const Json statsBefore = page.receiverState()["stats"];
    const double cpuBefore = cpuSeconds();
    double captured = 0;
    double sent = 0;
    keepRunning(measureSeconds, [&] {
        captured += session.numbers().capturedFps;
        sent += session.numbers().sentFps;
    });
    const double cpu = cpuSeconds() - cpuBefore;
    const Json figuresShown = page.measurePicture("figures");
    const Json statsAfter = page.receiverState()["stats"];
    const auto grown = [&](const char *key) {
        return statsAfter.value(key, 0.0) - statsBefore.value(key, 0.0);
    };
    const double decoded = grown("framesDecoded");
    const double emitted = grown("jitterBufferEmittedCount");

    // The page reads its figures four times a second: the rate is taken over the time between
    // the two readings, not over the time measured.
    const double statsSeconds = grown("videoStatsAtMs") / 1000;
    const double decodedFps = statsSeconds > 0 ? decoded / statsSeconds : 0;

    Figures figures = Figures::fromJson(figuresShown);
    figures.capturedFps = captured / measureSeconds;
    figures.sentFps = sent / measureSeconds;
    figures.decodedFps = decodedFps;
    if (decodedFps > 0) {
        figures.cpuMsPerFrame = 1000 * cpu / (decodedFps * measureSeconds);
    }
    if (emitted > 0) {
        figures.jitterBufferMs = 1000 * grown("jitterBufferDelay") / emitted;
    }
    if (decoded > 0) {
        figures.decodeMs = 1000 * grown("totalDecodeTime") / decoded;
    }
    figures.firstFrameMs = firstFrameMs;
    const StreamSession::Numbers &numbers = session.numbers();
    return {figures,
            "",
            "encoder \"" + numbers.encoder + "\", limited by \"" + numbers.limitedBy
                + "\", ladder level " + std::to_string(numbers.level) + ", "
                + std::to_string(numbers.width) + "×" + std::to_string(numbers.height)};
}

} // namespace

Measured measureOurs(const BenchCase &benchCase, int warmUpSeconds, int measureSeconds)
{
    try {
        // The picture is drawn outside the session, as it is for the baseline.
        LiveSession live(optionsFor(benchCase), [](DisplayServer &displays) {
            return std::make_unique<PanelPictureStage>(QStringLiteral(PANEL_PATH), displays);
        });
        Measured measured = measureLive(live, warmUpSeconds, measureSeconds);
        if (live.ended()) {
            return {std::nullopt, "the session ended while measured: " + *live.ended(), ""};
        }
        return measured;
    } catch (const std::exception &failure) {
        return {std::nullopt, failure.what(), ""};
    }
}
