// Keeps a whole session live for a given time while the car's page does what a car does: a new
// window size every 20 s and a touch every 5 s; the session pings the page by itself. Prints
// "live" once the session is live and "ended: <reason>" if it ends by itself. scripts/soak runs
// it, samples this process and cuts the network path meanwhile.
//   session_soak <minutes>
// Status: 0 when the time passed with the session live, 1 when it ended by itself, 2 when it
// stopped running without telling why, 3 when it did not start.

#include <cstdio>
#include <exception>
#include <string>

#include <QApplication>
#include <QTimer>

#include "LiveSession.h"

namespace {

constexpr int viewEverySeconds = 20;
constexpr int touchEverySeconds = 5;

struct WindowSize
{
    int w;
    int h;
};

// The car's window sizes, taken in turn: the extra display follows each.
constexpr WindowSize windowSizes[] = {{1000, 600}, {1280, 732}, {1180, 680}};

enum Status {
    timePassed = 0,
    endedByItself = 1,
    reasonLost = 2,
    notStarted = 3,
};

void say(ReceiverHarness &page, const char *key, const Json &value)
{
    page.car({{"say", key}, {"value", value}});
}

// One second of the soak; the status once it is over.
std::optional<Status> second(LiveSession &live, int tick, int lastTick, bool &stoppedUnexplained)
{
    if (live.ended()) {
        std::printf("ended: %s\n", live.ended()->c_str());
        return endedByItself;
    }
    if (!live.session().isRunning()) {
        // The reason comes just after the teardown; a second later it is lost.
        if (stoppedUnexplained) {
            std::printf("ended without a reason\n");
            return reasonLost;
        }
        stoppedUnexplained = true;
        return std::nullopt;
    }
    if (tick >= lastTick) {
        return timePassed;
    }
    if (tick % viewEverySeconds == 0) {
        const WindowSize size = windowSizes[(tick / viewEverySeconds) % std::size(windowSizes)];
        say(live.page(), "view", {{"w", size.w}, {"h", size.h}});
        std::printf("view %d×%d at %d s\n", size.w, size.h, tick);
    }
    if (tick % touchEverySeconds == 0) {
        for (const char *phase : {"down", "up"}) {
            say(live.page(), "touch", {{"t", phase}, {"x", 0.5}, {"y", 0.5}});
        }
    }
    std::fflush(stdout);
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv); // the session shows its test picture in a window
    // The session's windows come and go; that must not end the run.
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 2) {
        std::fprintf(stderr, "usage: session_soak minutes\n");
        return notStarted;
    }
    const int lastTick = std::stoi(argv[1]) * 60;
    StreamSession::Options options = LiveSession::options();
    options.acceptTouch = true;
    options.matchWindow = true;
    try {
        LiveSession live(options);
        std::printf("live\n");
        std::fflush(stdout);
        int tick = 0;
        bool stoppedUnexplained = false;
        std::optional<Status> status;
        QTimer seconds;
        QObject::connect(&seconds, &QTimer::timeout, &app, [&] {
            status = second(live, ++tick, lastTick, stoppedUnexplained);
            if (status) {
                app.quit();
            }
        });
        seconds.start(std::chrono::seconds(1));
        app.exec();
        return status.value_or(reasonLost); // something else ended the event loop
    } catch (const std::exception &failure) {
        std::printf("not started: %s\n", failure.what());
        return notStarted;
    }
}
