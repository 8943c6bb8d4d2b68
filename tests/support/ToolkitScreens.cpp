/*
 * Waits for the toolkit's screens in a nested event loop and finds one by name; both functions
 * read QGuiApplication's current list.
 */
#include "ToolkitScreens.h"

#include <chrono>

#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

using namespace std::chrono_literals;

bool waitForScreens(const std::function<bool()> &done)
{
    if (done()) {
        return true;
    }
    QEventLoop loop;
    // Declared after the loop, so destroyed first: its end drops the connections and the timer,
    // whose lambdas refer to these locals.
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
    // Runs at the signal itself, so the new screen's geometry is already watched when the queued
    // check comes.
    QObject::connect(app, &QGuiApplication::screenAdded, &context, watch);
    QObject::connect(app, &QGuiApplication::screenAdded, &context, check, Qt::QueuedConnection);
    QObject::connect(app, &QGuiApplication::screenRemoved, &context, check, Qt::QueuedConnection);
    QTimer::singleShot(10s, &context, [&] { loop.quit(); });
    loop.exec();
    // Asked afresh, as the loop also ends at the ten-second limit.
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
