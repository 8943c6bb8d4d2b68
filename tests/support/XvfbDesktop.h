#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

// The X server of an X11 test as another client sees it, on a connection of its own; and the
// desktop each test starts from.
class XvfbDesktop
{
public:
    struct Rect
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;

        friend bool operator==(const Rect &, const Rect &) = default;
    };

    struct Monitor
    {
        std::string name;
        Rect rect;
        int widthMm = 0;
        int heightMm = 0;
        bool automatic = false; // the server's own monitor of a CRTC
    };

    enum class Framebuffer {
        // One CRTC spans the largest framebuffer, so that the pointer may go anywhere.
        whole,
        // The framebuffer and its CRTC are just the main monitor: room must be made.
        mainOnly,
    };

    static constexpr Rect mainRect{0, 0, 1920, 1080};

    // Opens $DISPLAY; throws when no server answers.
    XvfbDesktop();
    ~XvfbDesktop();

    XvfbDesktop(const XvfbDesktop &) = delete;
    XvfbDesktop &operator=(const XvfbDesktop &) = delete;

    // Removes every monitor a client set and shows one primary monitor "MAIN" at mainRect,
    // claiming the server's one output.
    void layOut(Framebuffer framebuffer);

    std::vector<Monitor> monitors();
    std::optional<Monitor> monitor(const std::string &name);
    void setMonitor(const std::string &name, Rect rect);
    void deleteMonitor(const std::string &name);
    Rect root();

    struct Point
    {
        int x = 0;
        int y = 0;

        friend bool operator==(const Point &, const Point &) = default;
    };

    Point pointer();
    void warpPointer(Point to);

private:
    struct Closer
    {
        void operator()(_XDisplay *display) const;
    };

    std::unique_ptr<_XDisplay, Closer> m_display;
};
