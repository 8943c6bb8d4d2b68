#pragma once

#include <chrono>
#include <functional>

#include <QEventLoop>
#include <QTimer>

// Runs the event loop until a condition holds, checking it again each time the test's own
// callbacks report that something happened (wake), with a safety time-out as the only timer.
class EventWait
{
public:
    // False when the safety time-out came first.
    bool until(const std::function<bool()> &done, std::chrono::milliseconds safety)
    {
        if (done()) {
            return true;
        }
        QEventLoop loop;
        QTimer::singleShot(safety, &loop, &QEventLoop::quit);
        m_check = [&] {
            if (done()) {
                loop.quit();
            }
        };
        loop.exec();
        m_check = nullptr;
        return done();
    }

    // Something the awaited condition may depend on changed.
    void wake()
    {
        if (m_check) {
            m_check();
        }
    }

private:
    std::function<void()> m_check;
};
