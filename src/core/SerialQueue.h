#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Timer.h"

// A named worker thread that runs posted work one item at a time, in the order posted.
// Timed work waits on the uptime clock. Destroying the queue runs the work already posted,
// drops the timers and joins the thread (or, destroyed from its own work, lets it end by itself).
class SerialQueue
{
public:
    using Work = std::function<void()>;
    using Duration = std::chrono::nanoseconds;

    // The thread takes the label's last dotted component, cut to the 15 characters Linux allows.
    explicit SerialQueue(std::string label);
    ~SerialQueue();

    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    const std::string &label() const { return m_label; }

    void post(Work work);
    // Runs work on the queue and returns when it is done, passing on what it throws.
    // Called on the queue itself, it runs the work at once.
    void postSync(Work work);
    bool isCurrent() const;

    // Runs work after delay, then every interval when the interval is positive. The handle may
    // outlive the queue.
    Timer schedule(Duration delay, Duration interval, Work work);

private:
    struct Shared;

    std::string m_label;
    std::shared_ptr<Shared> m_shared;
    std::jthread m_thread; // last: starts once everything above exists
};
