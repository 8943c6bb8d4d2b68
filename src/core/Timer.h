#pragma once

#include <functional>
#include <utility>

// Handle of a scheduled run. Cancelling it, or dropping the handle, calls the run off; a run that
// is already under way finishes. Safe to cancel from inside the run itself.
class Timer
{
public:
    Timer() = default;

    explicit Timer(std::function<void()> cancel)
        : m_cancel(std::move(cancel))
    {}

    Timer(Timer &&other) noexcept
        : m_cancel(std::exchange(other.m_cancel, {}))
    {}

    Timer &operator=(Timer &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }

    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;

    ~Timer() { cancel(); }

    void cancel()
    {
        if (auto cancel = std::exchange(m_cancel, {})) {
            cancel();
        }
    }

private:
    std::function<void()> m_cancel;
};
