#pragma once

#include <mutex>

// Frames counted by the capture's queue and read by the session on the main thread.
class FrameCounter
{
public:
    void count()
    {
        std::lock_guard lock(m_mutex);
        ++m_count;
    }

    // The frames counted since the previous read; counting starts again from 0.
    int take()
    {
        std::lock_guard lock(m_mutex);
        const int counted = m_count;
        m_count = 0;
        return counted;
    }

private:
    std::mutex m_mutex;
    int m_count = 0;
};
