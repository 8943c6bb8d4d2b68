// What the car's touches cost on the X server at $DISPLAY, through the pointer injector with the
// real X11 backends: round trips per touch, counted exactly by standing in for Xlib's one
// function that waits for a reply, and time per touch against one bare round trip (XSync) in the
// same run. It measures and prints; nothing passes or fails.

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

#include <QCoreApplication>

#include <dlfcn.h>

#include "TolvoDisplayKit/PointerInjector.h"
#include "core/Clock.h"
#include "platform/display/X11DisplayServer.h"
#include "platform/input/X11PointerEvents.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

using Steady = std::chrono::steady_clock;

constexpr int warmUpRounds = 50;
constexpr auto measureFor = std::chrono::seconds(2);

long replies = 0;

// The injector lets 240 touches through in any second: this clock moves a second on each look,
// so that none is held back while the bench runs flat out.
class SteppingClock final : public Clock
{
public:
    double uptimeSeconds() const override { return ++m_seconds; }

    std::chrono::nanoseconds continuousNow() const override { return {}; }

    SystemTime wallNow() const override { return {}; }

    std::uint64_t hostTimeNs() const override { return 0; }

private:
    mutable double m_seconds = 0;
};

struct Cost
{
    double repliesPerRound = 0;
    double microsecondsPerRound = 0;
};

Cost measure(const std::function<void()> &round)
{
    for (int i = 0; i < warmUpRounds; ++i) {
        round();
    }
    const long repliesBefore = replies;
    int rounds = 0;
    const auto start = Steady::now();
    auto now = start;
    while (now - start < measureFor) {
        round();
        ++rounds;
        now = Steady::now();
    }
    return {double(replies - repliesBefore) / rounds,
            std::chrono::duration<double, std::micro>(now - start).count() / rounds};
}

void print(const char *what, Cost cost, Cost roundTrip)
{
    std::printf("%-22s %6.2f round trips %8.1f us  %6.2f x one round trip\n",
                what,
                cost.repliesPerRound,
                cost.microsecondsPerRound,
                cost.microsecondsPerRound / roundTrip.microsecondsPerRound);
}

// The test server's screen is one CRTC as large as it gets, with no room beside it: a primary
// monitor of 1920 × 1080 pixels claiming its output stands for the main screen, and the display
// goes right of it, where the pointer can go.
void setMainMonitor(Display *display)
{
    const Window root = DefaultRootWindow(display);
    XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, root);
    XRRMonitorInfo *main = XRRAllocateMonitor(display, 1);
    main->name = XInternAtom(display, "MAIN", False);
    main->primary = True;
    main->width = 1920;
    main->height = 1080;
    main->mwidth = 508;
    main->mheight = 286;
    main->outputs[0] = resources->outputs[0];
    XRRSetMonitor(display, root, main);
    XSync(display, False);
    XRRFreeMonitors(main);
    XRRFreeScreenResources(resources);
}

} // namespace

// Every request that waits for the server's answer goes through here, on every connection.
extern "C" int _XReply(Display *display, void *reply, int extra, int discard)
{
    using Real = int (*)(Display *, void *, int, int);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "_XReply"));
    ++replies;
    return real(display, reply, extra, discard);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Display *own = XOpenDisplay(nullptr);
    if (!own) {
        std::fprintf(stderr, "no X server at $DISPLAY\n");
        return 1;
    }
    setMainMonitor(own);
    X11DisplayServer displays;
    auto display = displays.createVirtualDisplay(
        {.name = "bench", .maxPixelsWide = 2560, .maxPixelsHigh = 1600},
        {});
    if (!display || !display->apply({640, 366, 60})) {
        std::fprintf(stderr, "no display could be made on this X server\n");
        return 1;
    }
    X11PointerEvents events(displays);
    SteppingClock clock;
    const auto injector = PointerInjector::create({displays, events, clock}, display->id());
    if (!injector) {
        std::fprintf(stderr, "this X server takes no pointer events\n");
        return 1;
    }
    if (!injector->touch(TouchKind::move, 0.5, 0.5)) {
        std::fprintf(stderr, "the pointer cannot go onto the display on this X server\n");
        return 1;
    }

    const Cost roundTrip = measure([own] { XSync(own, False); });
    bool right = false;
    const Cost move =
        measure([&] { injector->touch(TouchKind::move, (right = !right) ? 0.75 : 0.25, 0.5); });
    const Cost press = measure([&] {
        injector->touch(TouchKind::down, 0.25, 0.5);
        injector->touch(TouchKind::up, 0.25, 0.5);
    });
    XCloseDisplay(own);

    print("XSync", roundTrip, roundTrip);
    print("touch move", move, roundTrip);
    print("touch down + up", press, roundTrip);
    return 0;
}
