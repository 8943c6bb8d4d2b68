/*
 * Builds the pair of display and capture that tests work on, and drives coroutines to their end
 * without real waiting. The display is created first, because its ID goes into the capture
 * service's list before the capture is built on that service. Both helpers run on the VirtualTime
 * the caller passes in.
 */
#include "CapturedDisplay.h"

#include <gtest/gtest.h>

#include "TolvoDisplayKit/ScreenCapture.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "support/SimCaptureService.h"
#include "support/SimDisplayServer.h"
#include "support/VirtualTime.h"

CapturedDisplay CapturedDisplay::make(SimDisplayServer &displays,
                                      SimCaptureService &captures,
                                      VirtualTime &time,
                                      std::int32_t pointsWide,
                                      std::int32_t pointsHigh)
{
    auto display = std::make_shared<VirtualDisplay>(VirtualDisplay::Platform{displays, time},
                                                    "Pendrowel Display",
                                                    pointsWide,
                                                    pointsHigh,
                                                    60.0,
                                                    1);
    // Replaces the whole list, so after a second call on the same service just the newest display
    // is listed.
    captures.content.displays = {{display->displayID(), double(pointsWide), double(pointsHigh)}};
    auto capture = std::make_shared<ScreenCapture>(ScreenCapture::Platform{captures, time, time},
                                                   [](const ScreenCapture::Frame &) {});
    return {std::move(display), std::move(capture)};
}

void finishInVirtualTime(VirtualTime &time, QCoro::Task<> task, std::chrono::seconds limit)
{
    const auto deadline = time.elapsed() + limit;
    // Work already posted runs before the clock moves, so a task that needs no waiting ends at
    // zero elapsed time.
    time.runPosted();
    while (!task.isReady() && time.elapsed() < deadline) {
        time.advance(std::chrono::milliseconds(10));
    }
    // A fatal assertion leaves this function only; the calling test goes on.
    ASSERT_TRUE(task.isReady()) << "still running after " << limit.count() << " s";
}
