#include <QGuiApplication>
#include <QScreen>

#include "DisplayScreen.h"
#include "TolvoDisplayKit/VirtualDisplay.h"

namespace displayScreen {

QScreen *find(const VirtualDisplay &display, DisplayServer &displays)
{
    // The toolkit names each screen as the window system names its monitor.
    const QString name = QString::fromStdString(displays.screenName(display.displayID()));
    if (name.isEmpty()) {
        return nullptr;
    }
    for (QScreen *candidate : QGuiApplication::screens()) {
        if (candidate->name() == name) {
            return candidate;
        }
    }
    return nullptr;
}

} // namespace displayScreen
