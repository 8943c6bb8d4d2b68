// The tray shell as the program runs it, on the test's simulated model services with the real
// scheduler, clock and desktop, so that it reaches neither the desktop's backends nor the Secret
// Service. It reads the test's orders a line at a time from its input:
//   running on|off       a session goes live or ends
//   open menu            the menu opens, as a second launch asks
//   long double clicks   any two clicks at one spot, however far apart, make a double click
//   code entry           the menu opens its code entry
//   settings             the model opens the Settings window
//   close settings       the Settings window is closed as its close button does
//   quit                 the menu's Quit
//   tell tooltip         answers "tooltip " and the tray icon's tooltip
//   tell windows         answers "windows" and the titles of the shown windows, tab-separated
//   tell showings        answers "showings" and how often a popup has shown
// and writes "ready" once the shell stands.
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <string>

#include <QApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QStyleHints>
#include <QWidget>

#include <unistd.h>

#include "PendrowelDisplay/kit/Appearance.h"
#include "PendrowelDisplay/live/LiveDesktop.h"
#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/views/ProgramFonts.h"
#include "PendrowelDisplay/views/TrayShell.h"
#include "PendrowelDisplay/views/WindowContents.h"
#include "core/Clock.h"
#include "platform/time/EventLoopScheduler.h"
#include "support/ModelFixture.h"

namespace {

// Counts the showings of the program's popups.
class PopupShowings final : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto *widget = qobject_cast<const QWidget *>(watched);
        if (event->type() == QEvent::Show && !event->spontaneous() && widget
            && widget->windowType() == Qt::Popup) {
            ++count;
        }
        return false;
    }
};

void tellWindows()
{
    std::cout << "windows";
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            std::cout << '\t' << window->windowTitle().toStdString();
        }
    }
    std::cout << std::endl;
}

void obey(Model &model, TrayShell &shell, const PopupShowings &showings, const std::string &order)
{
    if (order == "running on" || order == "running off") {
        model.setRunning(order == "running on");
    } else if (order == "open menu") {
        shell.openMenu();
    } else if (order == "long double clicks") {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(std::numeric_limits<int>::max());
    } else if (order == "code entry") {
        model.setShowCodeEntry(true);
    } else if (order == "settings") {
        model.show("settings");
    } else if (order == "close settings") {
        model.close("settings");
    } else if (order == "quit") {
        model.quit();
    } else if (order == "tell tooltip") {
        std::cout << "tooltip " << shell.icon().toolTip().toStdString() << std::endl;
    } else if (order == "tell windows") {
        tellWindows();
    } else if (order == "tell showings") {
        std::cout << "showings " << showings.count << std::endl;
    } else {
        std::cerr << "tray-shell-probe: unknown order: " << order << '\n';
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    Appearance::apply();
    ProgramFonts::registerFonts();

    ModelFixture fixture;
    // The probe shows the menu only: no Set-up window comes up on its own.
    fixture.defaults->set(StoredSettings::setupDoneKey, true);
    EventLoopScheduler scheduler;
    SystemClock clock;
    LiveDesktop desktop;
    const ModelServices simulated = fixture.services();
    Model model({.main = scheduler,
                 .clock = clock,
                 .displays = simulated.displays,
                 .pointerEvents = simulated.pointerEvents,
                 .captureDevices = simulated.captureDevices,
                 .power = simulated.power,
                 .defaults = simulated.defaults,
                 .secrets = simulated.secrets,
                 .http = simulated.http,
                 .sessions = simulated.sessions,
                 .links = simulated.links,
                 .system = simulated.system,
                 .desktop = desktop,
                 .updates = simulated.updates,
                 .screenCapture = simulated.screenCapture,
                 .loginItem = simulated.loginItem,
                 .systemSound = simulated.systemSound,
                 .origin = simulated.origin,
                 .computerName = simulated.computerName,
                 .logFile = simulated.logFile});
    registerWindowContents(model);
    // A phone linked already: the menu opens on its idle section, which holds the code entry.
    model.setLinkedCount(1);
    PopupShowings showings;
    application.installEventFilter(&showings);
    TrayShell shell(model);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, &model, [&] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(count));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            obey(model, shell, showings, pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    });
    std::cout << "ready" << std::endl;
    QApplication::exec();
    return 0;
}
