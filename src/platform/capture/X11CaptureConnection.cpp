#include "X11CaptureConnection.h"

#include <array>
#include <map>
#include <mutex>
#include <vector>

#include "CaptureLog.h"
#include "PollUntil.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>

// Xlib reports a broken connection first to one process-wide I/O error handler, whose default
// (and the one Qt installs) ends the process, and only then to the connection's exit handler. So
// the process-wide handler is wrapped once, at the first connection: it lets the connections
// registered here through to their exit handler and hands every other connection to the handler
// it replaced. (A toolkit set up after that would put its own handler in place of the wrapper;
// the application sets up Qt first.)
//
// Refused requests are kept off the process-wide error handler by a hook of the connection's own
// (an extension's error hook), which Xlib consults for errors that arrive while it waits for a
// reply. Every request the capture makes is followed by one that has a reply before the
// connection is read for events, so all of its errors arrive that way.
struct X11CaptureConnection::Hooks
{
    static std::mutex mutex;
    static std::map<Display *, X11CaptureConnection *> connections;
    static XIOErrorHandler replaced;

    static X11CaptureConnection *find(Display *display)
    {
        std::lock_guard lock(mutex);
        const auto found = connections.find(display);
        return found == connections.end() ? nullptr : found->second;
    }

    static int ioError(Display *display)
    {
        if (find(display)) {
            return 0; // the exit handler takes it from here
        }
        return replaced(display);
    }

    static void exit(Display *display, void *connection)
    {
        qCWarning(lcCapture, "the connection to the X server %s broke", DisplayString(display));
        static_cast<X11CaptureConnection *>(connection)->m_broken = true;
    }

    static int refused(Display *display, xError *error, XExtCodes *, int *result)
    {
        if (X11CaptureConnection *connection = find(display)) {
            qCDebug(lcCapture,
                    "the X server refused a request (error %d, request %d.%d)",
                    error->errorCode,
                    error->majorCode,
                    error->minorCode);
            connection->m_refused = true;
        }
        *result = 0;
        return 1; // handled: the process-wide handler never hears of it
    }
};

std::mutex X11CaptureConnection::Hooks::mutex;
std::map<Display *, X11CaptureConnection *> X11CaptureConnection::Hooks::connections;
XIOErrorHandler X11CaptureConnection::Hooks::replaced = nullptr;

Refusable<std::unique_ptr<X11CaptureConnection>>
X11CaptureConnection::open(const std::string &displayName)
{
    static std::once_flag wrapped;
    std::call_once(wrapped, [] { Hooks::replaced = XSetIOErrorHandler(&Hooks::ioError); });

    XDisplayPtr display(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
    if (!display) {
        const char *name = XDisplayName(displayName.empty() ? nullptr : displayName.c_str());
        return Refusal(std::string("no X server answers at \"") + (name ? name : "") + "\"");
    }
    return std::unique_ptr<X11CaptureConnection>(new X11CaptureConnection(std::move(display)));
}

X11CaptureConnection::X11CaptureConnection(XDisplayPtr display)
    : m_display(std::move(display))
{
    Display *dpy = m_display.get();
    {
        std::lock_guard lock(Hooks::mutex);
        Hooks::connections[dpy] = this;
    }
    XSetIOErrorExitHandler(dpy, &Hooks::exit, this);
    // A pseudo-extension of this connection alone, only for its error hook.
    if (XExtCodes *codes = XAddExtension(dpy)) {
        XESetError(dpy, codes->extension, &Hooks::refused);
    }
}

X11CaptureConnection::~X11CaptureConnection()
{
    // Closing waits for the server's last answers, which may still bring errors.
    Display *dpy = m_display.release();
    XCloseDisplay(dpy);
    std::lock_guard lock(Hooks::mutex);
    // A connection opened meanwhile may have been given the same address.
    if (const auto found = Hooks::connections.find(dpy);
        found != Hooks::connections.end() && found->second == this) {
        Hooks::connections.erase(found);
    }
}

bool X11CaptureConnection::refusedSinceLastCheck()
{
    XSync(m_display.get(), False);
    return m_refused.exchange(false) || m_broken;
}

void X11CaptureConnection::waitForEvent(std::chrono::steady_clock::time_point deadline,
                                        std::span<const int> wakes)
{
    Display *display = m_display.get();
    // Xlib reads what the socket holds whenever it flushes or waits for a reply, so an event may be
    // in its queue already, off the socket: this flushes, reads and counts them all before the
    // socket is watched.
    if (m_broken || XPending(display) > 0) {
        return;
    }
    std::vector<pollfd> watched{{ConnectionNumber(display), POLLIN, 0}};
    for (const int wake : wakes) {
        watched.push_back({wake, POLLIN, 0});
    }
    pollUntil(watched, deadline);
}
