/*
 * Puts the test picture up as a window over a display and keeps it moving. Showing it checks the
 * arguments, derives the scale, starts the redraw timer and then places the window; the result
 * owns both view and timer. The log text for a click is made separately, from a point already in
 * display units.
 */
#include "TestPictureWindow.h"

#include <chrono>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include "core/Placeholders.h"
#include "core/Scheduler.h"

namespace {

constexpr std::chrono::nanoseconds redrawInterval{1'000'000'000 / 60};

} // namespace

std::optional<TestPictureWindow> TestPictureWindow::show(Platform platform,
                                                         QScreen *screen,
                                                         QRect frame,
                                                         std::int32_t pointsWide,
                                                         TestPictureView::ClickHandler onClick)
{
    // The width in points is a divisor below, so zero must be turned away here. A frame 2880
    // pixels wide for 1440 points gives a scale of 2.
    if (!screen || frame.isEmpty() || pointsWide <= 0) {
        return std::nullopt;
    }
    auto window =
        std::make_unique<TestPictureView>(platform.clock, double(frame.width()) / pointsWide);
    window->setOnClick(std::move(onClick));
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::X11BypassWindowManagerHint);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    // The weak pointer turns null once the view is gone, so a timer that outlives it does nothing.
    Timer redraw =
        platform.main.repeat(redrawInterval, [view = QPointer<TestPictureView>(window.get())] {
            if (view) {
                view->redrawMoment();
            }
        });
    TestPictureWindow shown{std::move(window), std::move(redraw)};
    shown.placeOn(screen, frame);
    return shown;
}

void TestPictureWindow::placeOn(QScreen *screen, QRect frame)
{
    // The screen is chosen before showing, since full screen takes the output from it.
    window->setScreen(screen);
    window->setGeometry(frame);
    if (QGuiApplication::platformName() == QStringLiteral("wayland")) {
        window->showFullScreen();
    } else {
        window->show();
    }
    window->raise();
}

std::string TestPictureWindow::clickMessage(QPointF point)
{
    // The casts drop the fraction, so 99.9 is logged as 99.
    return fillIn("the test picture was clicked at {x},{y} in the display",
                  {{"x", std::to_string(static_cast<int>(point.x()))},
                   {"y", std::to_string(static_cast<int>(point.y()))}});
}
