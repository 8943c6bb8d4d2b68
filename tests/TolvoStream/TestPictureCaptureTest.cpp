#include <QEventLoop>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include "TolvoDisplayKit/ScreenCapture.h"
#include "TolvoStream/testpicture/TestPictureWindow.h"
#include "core/Clock.h"
#include "harness/RunTask.h"
#include "platform/capture/X11CaptureService.h"
#include "platform/display/X11Fixture.h"
#include "support/BarCodeReader.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t lowBits = 0xFFFFFF;

struct Reading
{
    std::optional<std::uint32_t> drawnAt; // the bar code's milliseconds
    std::uint32_t handedOnAt = 0; // the wall clock's, when the frame reached us
};

// The whole picture path: the test picture on a display's screen, captured by the display
// capture, its bar code read back from the luma of the frames.
TEST_F(X11Fixture, TheCapturedTestPictureCarriesTheTimeItWasDrawn)
{
    const auto display = make(640, 366);
    const std::string name = monitorName(*display);
    ASSERT_TRUE(waitForScreens([&] { return screenNamed(name) != nullptr; }));

    SystemClock clock;
    QScreen *screen = screenNamed(name);
    const auto picture = TestPictureWindow::show({scheduler, clock},
                                                 screen,
                                                 screen->geometry(),
                                                 display->pointsWide(),
                                                 {});
    ASSERT_TRUE(picture);

    QEventLoop loop;
    QObject context;
    std::vector<Reading> readings;
    const auto wallMilliseconds = [&] {
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              clock.wallNow().time_since_epoch())
                                              .count())
            & lowBits;
    };
    X11CaptureService service(*server);
    ScreenCapture capture({service, scheduler, clock}, [&](const ScreenCapture::Frame &frame) {
        const PixelBuffer &pixels = *frame.pixels;
        Reading reading{
            readBarCode([&](int x, int y) { return pixels.plane(0)[y * pixels.stride(0) + x]; },
                        pixels.width(),
                        pixels.height()),
            wallMilliseconds()};
        // The event loop keeps running, so that the picture goes on being redrawn.
        QMetaObject::invokeMethod(
            &context,
            [&, reading] {
                // Frames go on arriving until the capture has stopped; the first twenty count.
                if (readings.size() == 20) {
                    return;
                }
                readings.push_back(reading);
                if (readings.size() == 20) {
                    loop.quit();
                }
            },
            Qt::QueuedConnection);
    });
    runTask(capture.start(display->displayID(), 1280, 732, 30));
    QTimer::singleShot(30s, &loop, &QEventLoop::quit); // a safety net only
    loop.exec();
    runTask(capture.stop());

    ASSERT_EQ(readings.size(), 20u);
    // The first frames may show the screen before the window came up.
    std::vector<Reading> read;
    std::copy_if(readings.begin(), readings.end(), std::back_inserter(read), [](const Reading &r) {
        return r.drawnAt.has_value();
    });
    ASSERT_GE(read.size(), 10u);
    // A window that is shown anew hands the server the same drawing again, so a time may repeat.
    int forward = 0;
    for (std::size_t i = 1; i < read.size(); ++i) {
        const std::uint32_t step = (*read[i].drawnAt - *read[i - 1].drawnAt) & lowBits;
        EXPECT_LT(step, 0x800000u) << "frame " << i << " goes back in time";
        forward += step > 0 ? 1 : 0;
    }
    EXPECT_GE(forward, 5) << "the time hardly moves";
    for (const Reading &reading : read) {
        // Drawn before it was handed on, and not long before: a live picture, not a stale one.
        const std::uint32_t age = (reading.handedOnAt - *reading.drawnAt) & lowBits;
        EXPECT_LT(age, 2000u);
    }
}

} // namespace
