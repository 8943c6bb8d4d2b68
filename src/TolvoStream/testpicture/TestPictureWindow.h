#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPointF>
#include <QRect>

#include "TestPictureView.h"
#include "core/Timer.h"

class QScreen;
class Scheduler;

// The test picture put up over a whole screen: a borderless window above all others that takes
// no focus, and the timer that has it redrawn 60 times a second. Dropping the window hides it;
// cancelling the timer stops the redraws.
struct TestPictureWindow
{
    struct Platform
    {
        Scheduler &main;
        const Clock &clock;
    };

    std::unique_ptr<TestPictureView> window;
    Timer redraw; // holds the window weakly

    // Puts the picture up over `frame`, the rectangle of a display `pointsWide` points wide on
    // `screen`; empty when there is no screen. Each click goes to `onClick` in points of the
    // display.
    static std::optional<TestPictureWindow> show(Platform platform,
                                                 QScreen *screen,
                                                 QRect frame,
                                                 std::int32_t pointsWide,
                                                 TestPictureView::ClickHandler onClick);

    // Puts the window over `frame`, the whole of `screen`, and shows it. On Wayland, where a
    // client cannot place its windows, it asks to be full screen on that output.
    void placeOn(QScreen *screen, QRect frame);

    // The session's log message for a click on the picture.
    static std::string clickMessage(QPointF point);
};
