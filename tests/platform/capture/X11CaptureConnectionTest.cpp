#include <chrono>

#include <gtest/gtest.h>

#include "platform/capture/X11CaptureConnection.h"
#include "platform/capture/X11ScreenQueries.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// An event that reached the connection while it waited for a reply is read already: the socket
// stays quiet, yet the wait must end at once rather than at its deadline.
TEST(X11CaptureConnection, AnEventReadWithAReplyEndsTheWaitAtOnce)
{
    auto opened = X11CaptureConnection::open("");
    ASSERT_TRUE(opened) << opened.reason();
    X11CaptureConnection &connection = **opened;
    Display *display = connection.display();
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, PropertyChangeMask);
    XSync(display, False);

    const XDisplayPtr other(XOpenDisplay(nullptr));
    ASSERT_TRUE(other);
    const Atom name = XInternAtom(other.get(), "PENDROWEL_TEST_MARK", False);
    const unsigned char value = 1;
    XChangeProperty(other.get(), root, name, XA_INTEGER, 8, PropModeReplace, &value, 1);
    XSync(other.get(), False);

    // The round trip every capture tick makes: its reply comes after the property's event.
    ASSERT_TRUE(pointerPosition(connection));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    connection.waitForEvent(deadline, {});
    EXPECT_LT(std::chrono::steady_clock::now(), deadline);
    EXPECT_GT(XPending(display), 0);
}

} // namespace
