#pragma once

#include <functional>
#include <memory>
#include <string>

#include "X11Screen.h"

class QSocketNotifier;

// Tells the main thread when the X screen's layout may have changed. It listens on a connection
// of its own, so that the backend's requests never swallow its events. The server reports a
// monitor that a client set or deleted only as a ConfigureNotify of the root window; a change
// of CRTCs or of the screen size comes as RRScreenChangeNotify.
class X11ScreenWatch
{
public:
    // Null when the server cannot be reached.
    static std::unique_ptr<X11ScreenWatch> start(const std::string &displayName,
                                                 std::function<void()> onChange);
    ~X11ScreenWatch();

    X11ScreenWatch(const X11ScreenWatch &) = delete;
    X11ScreenWatch &operator=(const X11ScreenWatch &) = delete;

private:
    X11ScreenWatch(XDisplayPtr display, std::function<void()> onChange);

    // Reads every event the connection holds, then reports once.
    void drain();

    XDisplayPtr m_display;
    int m_randrEventBase = 0;
    std::function<void()> m_onChange;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
