#include <algorithm>
#include <tuple>

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include "TolvoDisplayKit/PointerInjector.h"
#include "TolvoDisplayKit/ScreenCapture.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "core/Clock.h"
#include "core/SerialQueue.h"
#include "harness/RunTask.h"
#include "platform/time/EventLoopScheduler.h"
#include "support/Arrivals.h"
#include "support/CaseName.h"
#include "support/DesktopBackend.h"
#include "support/ScreenProbe.h"
#include "support/ToolkitScreens.h"

// The behaviour of the extra display, its capture and its pointer events that every backend
// shares, on the window system the wrapper started: the same table under with-xvfb and under
// with-mutter.
namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;
using Event = ScreenProbe::Event;
using Kind = ScreenProbe::Event::Kind;

// BT.601 video range: #3366cc is luma 100, white is 235, black 16.
const QColor blue(0x33, 0x66, 0xCC);
const QColor white(Qt::white);
const QColor black(Qt::black);

int lumaAt(const PixelBuffer &picture, double fractionX, double fractionY)
{
    const int x = static_cast<int>(fractionX * picture.width());
    const int y = static_cast<int>(fractionY * picture.height());
    return picture.plane(0)[y * picture.stride(0) + x];
}

// Wakes the main thread's event loop from another thread.
void wakeMain()
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {},
        Qt::QueuedConnection);
}

// Runs the event loop until `done` holds, looking again at every event: a Wayland client's
// window reaches the compositor only while its event loop runs. False when it still does not
// hold after a generous while.
bool waitWithEvents(const std::function<bool()> &done)
{
    bool expired = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&] { expired = true; });
    limit.start(20s);
    while (!done() && !expired) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return done();
}

// What a test needs of a picture: keeping the picture itself would hold the capture's few
// pictures, and a capture without a free one skips what the screen shows.
struct Seen
{
    bool picture = false;
    std::int64_t status = -1;
    PixelBuffer::Format format = PixelBuffer::Format::nv12;
    int width = 0;
    int height = 0;
    int leftLuma = -1;
    int rightLuma = -1;
    std::uint64_t hostTime = 0;

    static Seen of(const PixelBuffer *picture)
    {
        if (!picture) {
            return {};
        }
        return {true,
                -1,
                picture->format(),
                picture->width(),
                picture->height(),
                lumaAt(*picture, 0.25, 0.5),
                lumaAt(*picture, 0.75, 0.5)};
    }
};

struct BackendCase
{
    std::string name;
};

std::vector<BackendCase> backendCases()
{
    return {{backendName()}};
}

// Each test starts from the main screen alone (1920 × 1080 pixels at the origin); its displays
// go right of it, two pixels a point.
class BackendFixture : public testing::Test
{
protected:
    // A window system may give the next test's display the name of this one's: the toolkit
    // must have let this one's screen go first.
    ~BackendFixture() override
    {
        waitForScreens([this] {
            return std::none_of(m_names.begin(), m_names.end(), [](const std::string &name) {
                return screenNamed(name) != nullptr;
            });
        });
    }

    std::unique_ptr<VirtualDisplay> make(std::int32_t pointsWide, std::int32_t pointsHigh)
    {
        auto display = std::make_unique<VirtualDisplay>(
            VirtualDisplay::Platform{backend->displays(), scheduler},
            "Pendrowel Display",
            pointsWide,
            pointsHigh,
            60.0,
            1);
        m_names.push_back(nameOf(*display));
        return display;
    }

    std::string nameOf(const VirtualDisplay &display)
    {
        return backend->displays().screenName(display.displayID());
    }

    // The toolkit's screen of the display once it shows at this geometry, or null.
    QScreen *screenAt(const VirtualDisplay &display, QRect geometry)
    {
        const std::string name = nameOf(display);
        waitForScreens([&] {
            const QScreen *screen = screenNamed(name);
            return screen && screen->geometry() == geometry;
        });
        QScreen *screen = screenNamed(name);
        return screen && screen->geometry() == geometry ? screen : nullptr;
    }

    std::unique_ptr<DesktopBackend> backend = DesktopBackend::fromEnvironment();
    EventLoopScheduler scheduler;

private:
    std::vector<std::string> m_names;
};

class Backend : public BackendFixture, public testing::WithParamInterface<BackendCase>
{};

TEST_P(Backend, ADisplayIsAScreenBesideTheMainOne)
{
    const auto display = make(1280, 732);
    DisplayServer &displays = backend->displays();

    EXPECT_EQ(displays.bounds(display->displayID()), (RectF{960, 0, 1280, 732}));
    EXPECT_EQ(displays.vendorNumber(display->displayID()), VirtualDisplay::vendor);
    EXPECT_NE(displays.mainDisplay(), display->displayID());
    EXPECT_EQ(displays.bounds(displays.mainDisplay()), (RectF{0, 0, 960, 540}));
    EXPECT_TRUE(display->isOnline());
    EXPECT_TRUE(display->isExtended());
    EXPECT_TRUE(screenAt(*display, {1920, 0, 2560, 1464}));
}

TEST_P(Backend, ResizeReshapesTheScreen)
{
    const auto display = make(1280, 732);
    ASSERT_TRUE(display->resize(640, 400));

    EXPECT_EQ(backend->displays().bounds(display->displayID()), (RectF{960, 0, 640, 400}));
    EXPECT_TRUE(screenAt(*display, {1920, 0, 1280, 800}));
}

TEST_P(Backend, ReleaseRemovesTheScreen)
{
    auto display = make(1280, 732);
    const std::string name = nameOf(*display);
    const DisplayId id = display->displayID();
    ASSERT_TRUE(screenAt(*display, {1920, 0, 2560, 1464}));

    display.reset();

    const auto online = backend->displays().onlineDisplays();
    EXPECT_EQ(std::count(online.begin(), online.end(), id), 0);
    EXPECT_TRUE(waitForScreens([&] { return screenNamed(name) == nullptr; }));
}

TEST_P(Backend, AnOutsideRemovalIsReportedOnTheMainThread)
{
    const auto display = make(1280, 732);
    QEventLoop loop;
    bool removed = false;
    bool onMain = false;
    display->setOnRemoved([&] {
        removed = true;
        onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        loop.quit();
    });

    backend->removeFromOutside(display->displayID());
    QTimer::singleShot(10s, &loop, &QEventLoop::quit);
    loop.exec();

    EXPECT_TRUE(removed);
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(display->isOnline());
    EXPECT_FALSE(display->resize(1000, 600));
}

// Neither window system has room above the main screen without moving it: the display parks
// beside the others. Other places are ours to choose; the main screen never moves.
TEST_P(Backend, ParkingAndMovingMoveOnlyOurDisplay)
{
    const auto display = make(640, 400);
    DisplayServer &displays = backend->displays();
    const DisplayId main = displays.mainDisplay();

    display->parkOutOfTheWay();
    EXPECT_EQ(displays.bounds(display->displayID()), (RectF{960, 0, 640, 400}));

    const auto configuration = displays.beginConfiguration();
    ASSERT_TRUE(configuration);
    ASSERT_TRUE(configuration->setOrigin(display->displayID(), 0, 540));
    ASSERT_TRUE(configuration->completeForSession());
    EXPECT_EQ(displays.bounds(display->displayID()), (RectF{0, 540, 640, 400}));
    EXPECT_EQ(displays.bounds(main), (RectF{0, 0, 960, 540}));
    EXPECT_FALSE(displays.beginConfiguration()->setOrigin(main, 0, 100)) << "not ours";
}

INSTANTIATE_TEST_SUITE_P(VirtualDisplay, Backend, testing::ValuesIn(backendCases()), CaseName());

// A display of 640 × 366 points (1280 × 732 pixels) covered by a probe painted blue on its
// left half and white on its right half.
class BackendWithProbe : public BackendFixture
{
protected:
    void SetUp() override
    {
        QScreen *screen = screenAt(*display, {1920, 0, 1280, 732});
        ASSERT_TRUE(screen);
        probe = std::make_unique<ScreenProbe>(screen, blue, white);
        ASSERT_TRUE(probe->isShown());
    }

    std::unique_ptr<VirtualDisplay> display = make(640, 366);
    std::unique_ptr<ScreenProbe> probe;
};

class BackendResizes : public BackendWithProbe, public testing::WithParamInterface<BackendCase>
{};

// As sessions and the standby display come and go: many resizes of a display with a window of
// ours on it, each beside a second display made and dropped, some back to back while the toolkit
// handles no events, others once it has shown the new size. A compositor shows a display made
// as a new monitor, gone when the display is dropped.
TEST_P(BackendResizes, ManyResizesAndShortLivedDisplaysWithAWindowOnTheDisplay)
{
    constexpr int rounds = 50;
    const std::pair<int, int> sizes[] = {{800, 450}, {640, 366}};
    for (int round = 0; round < rounds; ++round) {
        const auto [wide, high] = sizes[round % 2];
        ASSERT_TRUE(display->resize(wide, high)) << "round " << round;
        ASSERT_TRUE(make(320, 200)->isOnline()) << "round " << round;
        if (round % 4 == 3) {
            ASSERT_TRUE(screenAt(*display, {1920, 0, wide * 2, high * 2})) << "round " << round;
        }
    }
    EXPECT_EQ(backend->displays().bounds(display->displayID()), (RectF{960, 0, 640, 366}));
    EXPECT_TRUE(screenAt(*display, {1920, 0, 1280, 732}));
    EXPECT_TRUE(probe->paintAll(black));
}

INSTANTIATE_TEST_SUITE_P(VirtualDisplay,
                         BackendResizes,
                         testing::ValuesIn(backendCases()),
                         CaseName());

struct SizeCase
{
    std::string name;
    int pixelsWide = 0;
    int pixelsHigh = 0;
};

std::vector<SizeCase> sizeCases()
{
    std::vector<SizeCase> cases;
    for (const auto &[size, wide, high] : {std::tuple{"NativeSize", 1280, 732},
                                           std::tuple{"HalfSize", 640, 366},
                                           std::tuple{"OtherShape", 1000, 1000}}) {
        cases.push_back({backendName() + size, wide, high});
    }
    return cases;
}

class BackendCaptureSize : public BackendWithProbe, public testing::WithParamInterface<SizeCase>
{
protected:
    SystemClock clock;
    Arrivals<Seen> frames;
    ScreenCapture capture{{backend->capture(), scheduler, clock},
                          [this](const ScreenCapture::Frame &frame) {
                              Seen seen = Seen::of(frame.pixels.get());
                              seen.hostTime = frame.hostTime;
                              frames.add(seen);
                              wakeMain();
                          }};
};

// The first picture may still show the screen from before the probe: the window system paints
// on its own time.
TEST_P(BackendCaptureSize, DeliversTheTwoHalvesAtTheRequestedSize)
{
    const auto [name, wide, high] = GetParam();
    runTask(capture.start(display->displayID(), wide, high, 30));
    // Scaling may round a little.
    const auto probed = [](const Seen &frame) {
        return frame.picture && std::abs(frame.leftLuma - 100) <= 3
            && std::abs(frame.rightLuma - 235) <= 3;
    };
    ASSERT_TRUE(waitWithEvents([&] {
        const auto arrived = frames.values();
        return std::any_of(arrived.begin(), arrived.end(), probed);
    }));
    const auto arrived = frames.values();
    const Seen frame = *std::find_if(arrived.begin(), arrived.end(), probed);
    EXPECT_EQ(frame.format, PixelBuffer::Format::nv12);
    EXPECT_EQ(frame.width, wide);
    EXPECT_EQ(frame.height, high);
    EXPECT_LE(frame.hostTime, clock.hostTimeNs());
    runTask(capture.stop());
}

INSTANTIATE_TEST_SUITE_P(ScreenCapture,
                         BackendCaptureSize,
                         testing::ValuesIn(sizeCases()),
                         CaseName());

// Keeps what a stream hands on.
class RecordingSink final : public CaptureSink
{
public:
    void didOutputSample(const CaptureSample &sample) override
    {
        Seen seen = Seen::of(sample.image.get());
        seen.status = std::get<std::int64_t>(*sample.attachments->front().status);
        samples.add(seen);
        wakeMain();
    }

    void didStop(const std::string &reason) override { stops.add(reason); }

    Arrivals<Seen> samples;
    Arrivals<std::string> stops;
};

class BackendStream : public BackendWithProbe, public testing::WithParamInterface<BackendCase>
{
protected:
    // At the display's own size, ten times a second.
    std::unique_ptr<CaptureStream> start()
    {
        auto stream = backend->capture().makeStream(display->displayID(),
                                                    {1280, 732, {1, 10}, true, 3},
                                                    sink);
        stream->addScreenOutput(queue);
        stream->startCapture();
        return stream;
    }

    // Waits until the last second's samples are idle: the screen has settled, the window
    // system's own late pictures of the probe included.
    bool settle()
    {
        constexpr std::size_t count = 10;
        return waitWithEvents([this] {
            const auto samples = sink.samples.values();
            return samples.size() >= count
                && std::all_of(samples.end() - count, samples.end(), [](const Seen &sample) {
                       return sample.status == frameStatus::idle && !sample.picture;
                   });
        });
    }

    RecordingSink sink;
    SerialQueue queue{"test.capture"};
};

TEST_P(BackendStream, AStillScreenIsIdleAndADrawingIsCaptured)
{
    const auto stream = start();
    ASSERT_TRUE(settle());
    const std::size_t settled = sink.samples.size();
    ASSERT_TRUE(waitWithEvents([&] { return sink.samples.size() >= settled + 3; }));
    const auto still = sink.samples.values();
    EXPECT_TRUE(std::none_of(still.begin() + settled, still.end(), [](const Seen &sample) {
        return sample.picture;
    })) << "a still screen gives no picture";

    ASSERT_TRUE(probe->paintAll(black));
    ASSERT_TRUE(waitWithEvents([&] {
        const auto samples = sink.samples.values();
        return std::any_of(samples.begin() + settled, samples.end(), [](const Seen &sample) {
            return sample.picture && sample.rightLuma == 16;
        });
    }));
    const auto samples = sink.samples.values();
    const auto drawn = std::find_if(samples.begin() + settled, samples.end(), [](auto &sample) {
        return sample.picture;
    });
    EXPECT_EQ(drawn->status, frameStatus::complete);
    EXPECT_EQ(drawn->width, 1280);
    EXPECT_TRUE(sink.stops.values().empty());
}

TEST_P(BackendStream, AnOutsideRemovalStopsTheStream)
{
    const auto stream = start();
    ASSERT_TRUE(sink.samples.waitForMore(1));

    backend->removeFromOutside(display->displayID());

    ASSERT_TRUE(sink.stops.waitUntil([](const auto &reasons) { return !reasons.empty(); }));
    EXPECT_EQ(sink.stops.values(), std::vector<std::string>{"the display was removed"});
}

// The compositor sizes its monitor by the one stream the capture reads: that size holds while a
// capture runs.
TEST_P(BackendStream, TheCompositorsMonitorKeepsItsSizeWhileCaptured)
{
    if (backendName() != "Mutter") {
        GTEST_SKIP() << "an X server resizes a monitor under a running capture";
    }
    auto stream = start();
    EXPECT_FALSE(display->resize(320, 200));
    EXPECT_EQ(backend->displays().bounds(display->displayID()), (RectF{960, 0, 640, 366}));

    stream.reset();
    EXPECT_TRUE(display->resize(320, 200));
    EXPECT_EQ(backend->displays().bounds(display->displayID()), (RectF{960, 0, 320, 200}));
}

// The compositor's monitor has one stream, which one capture reads: a second capture is refused,
// and says why.
TEST_P(BackendStream, ASecondCaptureOfTheCompositorsMonitorIsRefusedWithTheReason)
{
    if (backendName() != "Mutter") {
        GTEST_SKIP() << "an X server lets every capture read its screen";
    }
    const auto stream = start();
    RecordingSink otherSink;
    const auto second = backend->capture().makeStream(display->displayID(),
                                                      {1280, 732, {1, 10}, true, 3},
                                                      otherSink);
    second->addScreenOutput(queue);
    try {
        second->startCapture();
        ADD_FAILURE() << "a second capture started";
    } catch (const CaptureError &error) {
        EXPECT_EQ(error.description(), "another capture takes the display's pictures");
    }
}

INSTANTIATE_TEST_SUITE_P(CaptureStream,
                         BackendStream,
                         testing::ValuesIn(backendCases()),
                         CaseName());

// The car's touches on the display: the fraction 0.25 of 640 points is at 1 + 0.25 × 638 =
// 160.5 points from its left edge, pixel 321.
class BackendInjector : public BackendWithProbe, public testing::WithParamInterface<BackendCase>
{
protected:
    // The window system may show the probe a little after it is painted: the pointer put on it
    // reaches it once it takes events.
    void SetUp() override
    {
        BackendWithProbe::SetUp();
        const RectF bounds = backend->displays().bounds(display->displayID());
        const PointF middle{bounds.x + bounds.width / 2, bounds.y + bounds.height / 2};
        std::optional<Event> arrival;
        for (int attempt = 0; attempt < 50 && !arrival; ++attempt) {
            backend->displays().warpPointer(middle);
            arrival = probe->nextEvent(200ms);
        }
        ASSERT_TRUE(arrival) << "the probe takes no pointer events";
        while (probe->nextEvent(0ms)) {}
    }

    SystemClock clock;
    PointerInjector injector{{backend->displays(), backend->pointer(), clock},
                             display->displayID()};
};

TEST_P(BackendInjector, TouchesAndScrollsReachTheWindowOnTheDisplay)
{
    ASSERT_TRUE(PointerInjector::isAllowed(backend->pointer()));

    EXPECT_EQ(injector.touch(TouchKind::down, 0.25, 0.5), (PointF{1120.5, 183}));
    injector.touch(TouchKind::move, 0.75, 0.5);
    injector.touch(TouchKind::up, 0.75, 0.5);
    injector.scroll(0, -0.1); // 36 points down: one step, 6 kept

    // A window system may tell the window of the pointer's arrival with a motion first.
    auto event = probe->nextEvent();
    if (event && event->kind == Kind::motion) {
        EXPECT_EQ(*event, (Event{Kind::motion, {321, 366}, false}));
        event = probe->nextEvent();
    }
    EXPECT_EQ(event, (Event{Kind::press, {321, 366}, true}));
    EXPECT_EQ(probe->nextEvent(), (Event{Kind::motion, {959, 366}, true}));
    EXPECT_EQ(probe->nextEvent(), (Event{Kind::release, {959, 366}, false}));
    EXPECT_EQ(probe->nextEvent(), (Event{Kind::wheel, {959, 366}, false, {0, -1}}));
}

INSTANTIATE_TEST_SUITE_P(PointerInjector,
                         BackendInjector,
                         testing::ValuesIn(backendCases()),
                         CaseName());

} // namespace
