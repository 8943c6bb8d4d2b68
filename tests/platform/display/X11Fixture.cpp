#include "X11Fixture.h"

#include <chrono>

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

using namespace std::chrono_literals;

X11Fixture::X11Fixture(XvfbDesktop::Layout layout)
{
    desktop.layOut(layout);
    desktop.warpPointer({100, 100});
    server = std::make_unique<X11DisplayServer>();
}

std::unique_ptr<VirtualDisplay> X11Fixture::make(std::int32_t pointsWide, std::int32_t pointsHigh)
{
    return std::make_unique<VirtualDisplay>(platform(),
                                            "Pendrowel Display",
                                            pointsWide,
                                            pointsHigh,
                                            60.0,
                                            1);
}

std::string X11Fixture::monitorName(const VirtualDisplay &display)
{
    return server->screenName(display.displayID());
}

std::vector<DesktopCase> desktopCases()
{
    return {{"TestDesktop", XvfbDesktop::Layout::whole},
            {"RealDesktop", XvfbDesktop::Layout::realDesktop}};
}

bool waitForScreens(const std::function<bool()> &done)
{
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QObject context;
    // Queued: a removed screen leaves the list after its signal.
    const auto check = [&] {
        if (done()) {
            loop.quit();
        }
    };
    const auto watch = [&](QScreen *screen) {
        QObject::connect(screen, &QScreen::geometryChanged, &context, check, Qt::QueuedConnection);
    };
    for (QScreen *screen : QGuiApplication::screens()) {
        watch(screen);
    }
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    QObject::connect(app, &QGuiApplication::screenAdded, &context, watch);
    QObject::connect(app, &QGuiApplication::screenAdded, &context, check, Qt::QueuedConnection);
    QObject::connect(app, &QGuiApplication::screenRemoved, &context, check, Qt::QueuedConnection);
    QTimer::singleShot(10s, &context, [&] { loop.quit(); });
    loop.exec();
    return done();
}

QScreen *screenNamed(const std::string &name)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name().toStdString() == name) {
            return screen;
        }
    }
    return nullptr;
}
