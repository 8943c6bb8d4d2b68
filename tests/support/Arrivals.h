#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

// What other threads hand to a test, in the order it came; the test waits for it without
// polling, looking again at every arrival.
template<class T>
class Arrivals
{
public:
    void add(T value)
    {
        {
            std::lock_guard lock(m_mutex);
            m_values.push_back(std::move(value));
        }
        m_arrived.notify_all();
    }

    // False when `done` still does not hold after a generous while.
    bool waitUntil(const std::function<bool(const std::vector<T> &)> &done,
                   std::chrono::seconds timeout = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_mutex);
        return m_arrived.wait_for(lock, timeout, [&] { return done(m_values); });
    }

    // Waits for `count` more arrivals than there are now.
    bool waitForMore(std::size_t count)
    {
        const std::size_t target = size() + count;
        return waitUntil(
            [target](const std::vector<T> &values) { return values.size() >= target; });
    }

    std::vector<T> values() const
    {
        std::lock_guard lock(m_mutex);
        return m_values;
    }

    std::size_t size() const
    {
        std::lock_guard lock(m_mutex);
        return m_values.size();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<T> m_values;
};
