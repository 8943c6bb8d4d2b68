#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>

#include "harness/XvfbDesktop.h"

struct _XDisplay;

// A window of one colour on the test's X server, on a connection of its own, above everything
// else and painted by the server itself, which records the pointer events that reach it.
class ProbeWindow
{
public:
    struct Event
    {
        enum class Kind {
            press,
            release,
            motion,
        };

        Kind kind = Kind::motion;
        unsigned button = 0; // of a press or release
        XvfbDesktop::Point at{}; // on the root window
        unsigned heldButtons = 0; // the server's button mask before the event

        friend bool operator==(const Event &, const Event &) = default;

        friend std::ostream &operator<<(std::ostream &out, const Event &event)
        {
            const char *kinds[] = {"press", "release", "motion"};
            return out << kinds[static_cast<int>(event.kind)] << " " << event.button << " at "
                       << event.at.x << "," << event.at.y << " holding " << event.heldButtons;
        }
    };

    // The server's mask of a button held down.
    static constexpr unsigned held(unsigned button) { return 1u << (7 + button); }

    // Shown and painted when this returns. The colour is 0xRRGGBB.
    ProbeWindow(XvfbDesktop::Rect rect, std::uint32_t rgb);
    ~ProbeWindow();

    ProbeWindow(const ProbeWindow &) = delete;
    ProbeWindow &operator=(const ProbeWindow &) = delete;

    // The next pointer event; empty when none comes within the time.
    std::optional<Event> nextEvent(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    struct Closer
    {
        void operator()(_XDisplay *display) const;
    };

    std::unique_ptr<_XDisplay, Closer> m_display;
    unsigned long m_window = 0;
};
