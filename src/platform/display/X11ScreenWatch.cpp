/*
 * Listens for changes of the X screen on a connection of its own and calls onChange from the Qt
 * event loop. A socket notifier wakes drain(), which empties the event queue and reports once for
 * however many changes it found.
 */
#include "X11ScreenWatch.h"

#include <QSocketNotifier>

#include "XlibHandles.h"

// onChange can already run before this returns, as the constructor drains the queue; what it uses
// must be ready by then.
std::unique_ptr<X11ScreenWatch> X11ScreenWatch::start(const std::string &displayName,
                                                      std::function<void()> onChange)
{
    XDisplayPtr display(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
    if (!display) {
        return nullptr;
    }
    return std::unique_ptr<X11ScreenWatch>(
        new X11ScreenWatch(std::move(display), std::move(onChange)));
}

X11ScreenWatch::X11ScreenWatch(XDisplayPtr display, std::function<void()> onChange)
    : m_display(std::move(display))
    , m_onChange(std::move(onChange))
{
    Display *dpy = m_display.get();
    const Window root = DefaultRootWindow(dpy);
    int errorBase = 0;
    if (XRRQueryExtension(dpy, &m_randrEventBase, &errorBase)) {
        XRRSelectInput(dpy, root, RRScreenChangeNotifyMask);
    }
    // A resized root window also sends ConfigureNotify, which drain() counts as a change.
    XSelectInput(dpy, root, StructureNotifyMask);
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(dpy), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { drain(); });
    XSync(dpy, False);
    // XSync may already have queued events, which the socket will not announce again.
    drain();
}

X11ScreenWatch::~X11ScreenWatch() = default;

void X11ScreenWatch::drain()
{
    Display *dpy = m_display.get();
    bool changed = false;
    // Runs until the queue is empty, since events already read from the socket would not wake the
    // notifier.
    while (XPending(dpy) > 0) {
        XEvent event;
        XNextEvent(dpy, &event);
        if (event.type == m_randrEventBase + RRScreenChangeNotify) {
            // Updates the screen size that Xlib caches for this connection.
            XRRUpdateConfiguration(&event);
            changed = true;
        } else if (event.type == ConfigureNotify) {
            changed = true;
        }
    }
    if (changed) {
        m_onChange();
    }
}
