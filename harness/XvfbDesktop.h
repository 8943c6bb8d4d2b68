#pragma once

#include <memory>
#include <optional>
#include <ostream>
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

        friend std::ostream &operator<<(std::ostream &out, const Rect &rect)
        {
            return out << rect.width << "x" << rect.height << "+" << rect.x << "+" << rect.y;
        }
    };

    struct Monitor
    {
        std::string name;
        Rect rect;
        int widthMm = 0;
        int heightMm = 0;
        bool automatic = false; // the server's own monitor of a CRTC
    };

    // The desktop a test starts from. The server keeps the pointer on its CRTCs (it has one), and
    // a monitor a client sets, as ours, has none behind it.
    enum class Layout {
        // A client monitor "MAIN" claims the output, whose CRTC spans the largest framebuffer, so
        // that the pointer may go anywhere.
        whole,
        // "MAIN" claims the output; the framebuffer and its CRTC are just MAIN: room must be made.
        mainOnly,
        // As a real desktop: the server's own monitor of its CRTC, named after the output (the
        // primary one), with no client monitor; the framebuffer and the CRTC are just that main
        // screen.
        realDesktop,
    };

    static constexpr Rect mainRect{0, 0, 1920, 1080};

    // Opens $DISPLAY; throws when no server answers.
    XvfbDesktop();
    ~XvfbDesktop();

    XvfbDesktop(const XvfbDesktop &) = delete;
    XvfbDesktop &operator=(const XvfbDesktop &) = delete;

    // Removes every monitor a client set and shows the main screen at mainRect.
    void layOut(Layout layout);
    // The name of the main screen's monitor in the layout laid out.
    std::string mainName() const;
    // Leaves the server without a primary output, as a desktop that never chose one.
    void forgetPrimary();
    // Moves the main screen (its CRTC or its monitor, as they were laid out), growing the
    // framebuffer to hold it.
    void moveMain(int x, int y);

    std::vector<Monitor> monitors();
    std::optional<Monitor> monitor(const std::string &name);
    void setMonitor(const std::string &name, Rect rect);
    void deleteMonitor(const std::string &name);
    Rect root();
    // Sets the framebuffer's size, as a desktop does after its monitors changed.
    void setRoot(int width, int height);
    // The rectangles of the CRTCs that show something.
    std::vector<Rect> crtcs();
    // Shows the one CRTC at this place, with the mode it has.
    void moveCrtc(int x, int y);

    struct Point
    {
        int x = 0;
        int y = 0;

        friend bool operator==(const Point &, const Point &) = default;

        friend std::ostream &operator<<(std::ostream &out, const Point &point)
        {
            return out << point.x << "," << point.y;
        }
    };

    Point pointer();
    void warpPointer(Point to);

private:
    struct Closer
    {
        void operator()(_XDisplay *display) const;
    };

    void setMainMonitor(int x, int y);

    std::unique_ptr<_XDisplay, Closer> m_display;
    Layout m_layout = Layout::whole;
};
