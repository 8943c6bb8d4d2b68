// The one operation of the session that needs Qt Gui, built into a library of its own.
#include <QGuiApplication>
#include <QScreen>

#include "StreamSession.h"
#include "TolvoDisplayKit/VirtualDisplay.h"

QScreen *StreamSession::screen(const VirtualDisplay &display, DisplayServer &displays)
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
