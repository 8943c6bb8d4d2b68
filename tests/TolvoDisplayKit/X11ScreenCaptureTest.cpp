/*
 * Captures a virtual display from a real X server and checks the pictures, the stop report and a
 * restart. Two windows paint the monitor's halves in known colours, and the capture's callbacks
 * store frames and stop reasons in collections the test can wait on. Waiting is needed because
 * both arrive while the test is running elsewhere. The tests run on each of the desktop layouts
 * the fixture offers.
 */
#include <thread>
#include <tuple>

#include <gtest/gtest.h>

#include "TolvoDisplayKit/ScreenCapture.h"
#include "core/Clock.h"
#include "harness/RunTask.h"
#include "platform/capture/X11CaptureService.h"
#include "platform/display/X11Fixture.h"
#include "support/Arrivals.h"
#include "support/CaseName.h"
#include "support/ProbeWindow.h"

namespace {

using testCases::PrintTo;

// BT.601 video range: #3366cc is luma 100, white is 235.
constexpr std::uint32_t blue = 0x3366CC;
constexpr std::uint32_t white = 0xFFFFFF;

// Reads one byte of the luma plane. Rows are stride bytes apart, which may be more than the width.
// Both fractions must be at least 0 and below 1, since 1.0 would index one past the last column or
// row.
int lumaAt(const PixelBuffer &picture, double fractionX, double fractionY)
{
    const int x = static_cast<int>(fractionX * picture.width());
    const int y = static_cast<int>(fractionY * picture.height());
    return picture.plane(0)[y * picture.stride(0) + x];
}

// A display of 640 × 366 points, a monitor of 1280 × 732 pixels right of the main screen,
// painted blue on its left half and white on its right half.
class X11Capture : public X11Fixture
{
protected:
    explicit X11Capture(XvfbDesktop::Layout layout)
        : X11Fixture(layout)
    {
        capture.setOnStopped([this](const std::string &reason) { stops.add(reason); });
    }

    // Called while capture is being initialised, so the clock and the service must be declared
    // before it.
    ScreenCapture::Platform platform() { return {service, scheduler, clock}; }

    std::unique_ptr<VirtualDisplay> display = make(640, 366);
    // The halves meet at x = 2560: 1920 + 640 is where the second window starts.
    ProbeWindow left{{1920, 0, 640, 732}, blue};
    ProbeWindow right{{2560, 0, 640, 732}, white};
    SystemClock clock;
    X11CaptureService service{*server};
    // Declared before capture and so destroyed after it, because its callbacks write into these
    // collections.
    Arrivals<ScreenCapture::Frame> frames;
    Arrivals<std::string> stops;
    ScreenCapture capture{platform(), [this](const ScreenCapture::Frame &frame) {
                              frames.add(frame);
                          }};
};

struct SizeCase
{
    std::string name;
    XvfbDesktop::Layout layout = XvfbDesktop::Layout::whole;
    int pixelsWide = 0;
    int pixelsHigh = 0;
};

// Combines each desktop with three picture sizes; the joined name, such as the desktop's name
// followed by HalfSize, keeps the cases apart.
std::vector<SizeCase> sizeCases()
{
    std::vector<SizeCase> cases;
    for (const DesktopCase &desktop : desktopCases()) {
        for (const auto &[size, wide, high] : {std::tuple{"NativeSize", 1280, 732},
                                               std::tuple{"HalfSize", 640, 366},
                                               std::tuple{"OtherShape", 1000, 1000}}) {
            cases.push_back({desktop.name + size, desktop.layout, wide, high});
        }
    }
    return cases;
}

class X11CaptureSize : public X11Capture, public testing::WithParamInterface<SizeCase>
{
protected:
    // GetParam() is static, so it can be used here although the parameter base is not constructed
    // yet.
    X11CaptureSize()
        : X11Capture(GetParam().layout)
    {}
};

TEST_P(X11CaptureSize, DeliversTheTwoHalvesAtTheRequestedSize)
{
    runTask(capture.start(display->displayID(), GetParam().pixelsWide, GetParam().pixelsHigh, 30));
    ASSERT_TRUE(frames.waitForMore(1));

    // A copy, so it stays valid while further frames arrive.
    const ScreenCapture::Frame frame = frames.values().front();
    ASSERT_TRUE(frame.pixels);
    EXPECT_EQ(frame.pixels->format(), PixelBuffer::Format::nv12);
    EXPECT_EQ(frame.pixels->width(), GetParam().pixelsWide);
    EXPECT_EQ(frame.pixels->height(), GetParam().pixelsHigh);
    // Scaling may round a little.
    EXPECT_NEAR(lumaAt(*frame.pixels, 0.25, 0.5), 100, 3);
    EXPECT_NEAR(lumaAt(*frame.pixels, 0.75, 0.5), 235, 3);
    // Holds only if frames are stamped by the same clock the test reads.
    EXPECT_LE(frame.hostTime, clock.hostTimeNs());
    runTask(capture.stop());
}

INSTANTIATE_TEST_SUITE_P(ScreenCapture, X11CaptureSize, testing::ValuesIn(sizeCases()), CaseName());

class X11CaptureOnDesktop : public X11Capture, public testing::WithParamInterface<DesktopCase>
{
protected:
    X11CaptureOnDesktop()
        : X11Capture(GetParam().layout)
    {}
};

TEST_P(X11CaptureOnDesktop, DeletingTheMonitorReportsAStopOffTheMainThread)
{
    std::thread::id reportedOn;
    // Replaces the handler from the constructor. The thread is noted before the reason is added,
    // so it is set by the time the wait below sees the reason.
    capture.setOnStopped([&](const std::string &reason) {
        reportedOn = std::this_thread::get_id();
        stops.add(reason);
    });
    runTask(capture.start(display->displayID(), 1280, 732, 30));
    ASSERT_TRUE(frames.waitForMore(1));

    // Done through the desktop, not through the display object, so the capture has to notice it by
    // itself.
    desktop.deleteMonitor(monitorName(*display));
    ASSERT_TRUE(stops.waitUntil([](const auto &reasons) { return !reasons.empty(); }));
    EXPECT_EQ(stops.values(), std::vector<std::string>{"the display was removed"});
    EXPECT_NE(reportedOn, std::this_thread::get_id());
}

TEST_P(X11CaptureOnDesktop, ARestartAfterStopDeliversAgain)
{
    runTask(capture.start(display->displayID(), 1280, 732, 30));
    ASSERT_TRUE(frames.waitForMore(1));
    runTask(capture.stop());
    // Also the index of the first frame after the stop. A late frame of the old stream would land
    // there with a width of 1280 instead of 640.
    const std::size_t atStop = frames.size();

    runTask(capture.start(display->displayID(), 640, 366, 30));
    ASSERT_TRUE(frames.waitForMore(1));
    EXPECT_EQ(frames.values()[atStop].pixels->width(), 640)
        << "nothing of the old stream after stop";
}

INSTANTIATE_TEST_SUITE_P(ScreenCapture,
                         X11CaptureOnDesktop,
                         testing::ValuesIn(desktopCases()),
                         CaseName());

} // namespace
