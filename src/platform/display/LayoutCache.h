#pragma once

#include <cstdint>
#include <optional>

#include "DisplayServer.h"

// An answer about one display, kept while the display server's layout generation stays, so that
// frequent callers (a touch, a pointer event) ask the window system only after it reported a
// change. Where the server cannot tell, every call asks again.
template<class Value>
class LayoutCache
{
public:
    // The value kept for `display`, or read(), kept from now on.
    template<class Read>
    const Value &get(DisplayServer &displays, DisplayId display, Read read)
    {
        // Taken before the read: a change during it leaves the value due again.
        const std::optional<std::uint64_t> generation = displays.layoutGeneration();
        if (!m_value || !generation || generation != m_generation || display != m_display) {
            m_value = read();
            m_generation = generation;
            m_display = display;
        }
        return *m_value;
    }

private:
    std::optional<Value> m_value;
    std::optional<std::uint64_t> m_generation;
    DisplayId m_display = 0;
};
