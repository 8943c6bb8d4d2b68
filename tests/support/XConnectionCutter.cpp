/*
 * Opens a loopback TCP port that X clients take for a display of its own, and hands the listener
 * to a ConnectionRelay together with the path of the real server's Unix socket. cut() goes
 * straight to that relay.
 */
#include "XConnectionCutter.h"

#include <cstdlib>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ConnectionRelay.h"

namespace {

// X display n listens on TCP port 6000 + n, so display 100 is port 6100.
constexpr int xTcpPortBase = 6000;

// The server's own socket, from a local $DISPLAY such as ":12" or ":12.0".
std::string serverSocketPath()
{
    const char *display = std::getenv("DISPLAY");
    if (!display || display[0] != ':') {
        throw std::runtime_error("the cutter needs a local X server in $DISPLAY");
    }
    const std::string number = display + 1;
    // Drops the screen number: ":12.0" gives X12, and so does ":12", where find returns npos and
    // the whole text is kept.
    return "/tmp/.X11-unix/X" + number.substr(0, number.find('.'));
}

} // namespace

XConnectionCutter::XConnectionCutter()
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    for (m_number = 100; m_number < 1000; ++m_number) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(xTcpPortBase + m_number));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
            break;
        }
    }
    // The loop leaves 1000 only when no bind succeeded.
    if (m_number == 1000 || listen(listener, 8) != 0) {
        close(listener);
        throw std::runtime_error("no free TCP display number for the relay");
    }
    m_relay = std::make_unique<ConnectionRelay>(listener, serverSocketPath());
}

// Defined here because unique_ptr needs the complete ConnectionRelay to delete it.
XConnectionCutter::~XConnectionCutter() = default;

std::string XConnectionCutter::displayName() const
{
    return "127.0.0.1:" + std::to_string(m_number);
}

void XConnectionCutter::cut()
{
    m_relay->cut();
}
