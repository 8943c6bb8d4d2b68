#pragma once

#include <optional>

// Lets at most `perWindow` events through in each window of `windowSeconds`; a window opens with
// the first event after the previous one closed. Every event asked about counts, let through or
// not. One caller at a time.
class RateWindow
{
public:
    RateWindow(int perWindow, double windowSeconds)
        : m_perWindow(perWindow)
        , m_windowSeconds(windowSeconds)
    {}

    // `now`: seconds on a steady clock.
    bool allow(double now)
    {
        if (!m_windowStart || now - *m_windowStart >= m_windowSeconds) {
            m_windowStart = now;
            m_inWindow = 0;
        }
        ++m_inWindow;
        return m_inWindow <= m_perWindow;
    }

    // As if nothing had come yet.
    void reset()
    {
        m_windowStart.reset();
        m_inWindow = 0;
    }

private:
    int m_perWindow;
    double m_windowSeconds;
    std::optional<double> m_windowStart;
    int m_inWindow = 0;
};
