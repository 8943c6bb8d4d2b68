#include <chrono>
#include <functional>

#include <gtest/gtest.h>
#include <poll.h>

#include "platform/capture/X11CaptureConnection.h"
#include "platform/capture/X11ScreenQueries.h"
#include "support/CaseName.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using testCases::PrintTo;

// How an event that reached the connection before its wait may have been left.
struct LeftEvent
{
    const char *name;
    std::function<void(X11CaptureConnection &)> leave;
};

const LeftEvent leftEvents[] = {
    // Read with the reply to the pointer query of every capture tick: in Xlib's queue, off the
    // socket.
    {"readWithAReply",
     [](X11CaptureConnection &connection) {
         ASSERT_TRUE(pointerPosition(connection));
     }},
    // Unread on the socket, where anything that reads the connection before the wait takes it.
    {"unreadOnTheSocket",
     [](X11CaptureConnection &connection) {
         pollfd socket{ConnectionNumber(connection.display()), POLLIN, 0};
         ASSERT_EQ(poll(&socket, 1, 20'000), 1);
     }},
};

class X11CaptureConnectionWait : public testing::TestWithParam<LeftEvent>
{};

// An event that came before the wait ends it at once, rather than at its deadline, however it was
// left.
TEST_P(X11CaptureConnectionWait, AnEventThatCameBeforeEndsTheWaitAtOnce)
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
    GetParam().leave(connection);
    ASSERT_FALSE(HasFatalFailure());

    const auto started = std::chrono::steady_clock::now();
    connection.waitForEvent(started + std::chrono::seconds(20), {});
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 20'000)
        << "the wait ran to its deadline";
    EXPECT_GT(XPending(display), 0);
}

INSTANTIATE_TEST_SUITE_P(X11CaptureConnection,
                         X11CaptureConnectionWait,
                         testing::ValuesIn(leftEvents),
                         CaseName());

} // namespace
