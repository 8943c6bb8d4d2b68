#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include <qcoro/qcorotask.h>

class ScreenCapture;
class SimCaptureService;
class SimDisplayServer;
class VirtualDisplay;
class VirtualTime;

// An extra display of the simulated display server and a capture of it (not started), as a live
// session holds them; the capture service lists the display's stream at its size.
struct CapturedDisplay
{
    static CapturedDisplay make(SimDisplayServer &displays,
                                SimCaptureService &captures,
                                VirtualTime &time,
                                std::int32_t pointsWide,
                                std::int32_t pointsHigh);

    std::shared_ptr<VirtualDisplay> display;
    std::shared_ptr<ScreenCapture> capture;
};

// Runs the task in virtual time until it ends; a test failure when it does not within `limit`.
void finishInVirtualTime(VirtualTime &time,
                         QCoro::Task<> task,
                         std::chrono::seconds limit = std::chrono::seconds(30));
