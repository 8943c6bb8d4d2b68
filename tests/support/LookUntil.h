#pragma once

#include <chrono>
#include <functional>

#include <QEventLoop>
#include <QTimer>

// Runs the event loop until `done` holds, looking again every few milliseconds, for what sends
// no event of its own (a process's end, a file's arrival, a descriptor closed on another
// thread); false when it still does not hold after the safety net.
inline bool lookUntil(const std::function<bool()> &done,
                      std::chrono::milliseconds safety = std::chrono::seconds(20))
{
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer::singleShot(safety, &loop, &QEventLoop::quit);
    look.start(std::chrono::milliseconds(10));
    loop.exec();
    return done();
}
