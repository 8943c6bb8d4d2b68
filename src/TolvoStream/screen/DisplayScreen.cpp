/*
 * Matches a display of the window system to the toolkit's screen by name, and works out its
 * rectangle in toolkit coordinates. Both functions ask the display server and the toolkit anew on
 * each call, so a result holds only for the layout of that moment.
 */
#include "DisplayScreen.h"

#include <cmath>

#include <QGuiApplication>
#include <QScreen>

#include "TolvoDisplayKit/VirtualDisplay.h"
#include "platform/display/DisplayServer.h"

namespace displayScreen {

namespace {

QScreen *screenNamed(const std::string &name)
{
    if (name.empty()) {
        return nullptr;
    }
    for (QScreen *candidate : QGuiApplication::screens()) {
        if (candidate->name() == QString::fromStdString(name)) {
            return candidate;
        }
    }
    return nullptr;
}

} // namespace

QScreen *find(const VirtualDisplay &display, DisplayServer &displays)
{
    // The toolkit names each screen as the window system names its monitor.
    return screenNamed(displays.screenName(display.displayID()));
}

QRect frame(QScreen &screen, DisplayId display, DisplayServer &displays)
{
    const DisplayId main = displays.mainDisplay();
    const QScreen *mainScreen = main == display ? nullptr : screenNamed(displays.screenName(main));
    const RectF mainBounds = displays.bounds(main);
    const RectF bounds = displays.bounds(display);
    // The width check also guards the division below; the main display itself takes this way out
    // too.
    if (!mainScreen || mainBounds.width <= 0 || bounds.width <= 0 || bounds.height <= 0) {
        return screen.geometry();
    }
    // With a main display 3840 wide that the toolkit shows as 1920, the scale is 0.5, and a
    // display at x 3840 lands at 1920.
    const double scale = mainScreen->geometry().width() / mainBounds.width;
    const auto toolkit = [scale](double points) {
        return static_cast<int>(std::lround(points * scale));
    };
    return {toolkit(bounds.x), toolkit(bounds.y), toolkit(bounds.width), toolkit(bounds.height)};
}

} // namespace displayScreen
