/*
 * Puts a listening socket of this process in front of the session bus. The constructor finds the
 * bus's own socket, listens at a new path and hands both to a ConnectionRelay, whose thread
 * carries the traffic. Clients connect to address(); cut() breaks the connections they have open
 * but leaves the listener in place.
 */
#include "BusConnectionCutter.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "ConnectionRelay.h"

namespace {

// The socket of a bus address such as "unix:path=/run/bus,guid=…" or "unix:abstract=/tmp/x":
// a path, or "@name" in the abstract namespace.
std::string busSocket()
{
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string text = address ? address : "";
    for (const auto &[key, prefix] :
         {std::pair{"unix:path=", ""}, std::pair{"unix:abstract=", "@"}}) {
        if (text.starts_with(key)) {
            // The value ends at the first comma or, without one, at the end of the text:
            // "unix:abstract=/tmp/x,guid=1" gives "@/tmp/x".
            const std::string rest = text.substr(std::string(key).size());
            return prefix + rest.substr(0, rest.find(','));
        }
    }
    throw std::runtime_error("the cutter needs a session bus on a local socket");
}

} // namespace

BusConnectionCutter::BusConnectionCutter()
{
    static std::atomic<int> made = 0;
    const std::string server = busSocket();
    m_path = (std::filesystem::temp_directory_path()
              / ("bus-relay-" + std::to_string(getpid()) + "-" + std::to_string(++made)))
                 .string();
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    m_path.copy(address.sun_path, sizeof address.sun_path - 1);
    // A socket file left over at this path would make bind fail.
    unlink(m_path.c_str());
    if (bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || listen(listener, 8) != 0) {
        close(listener);
        throw std::runtime_error("the bus relay cannot listen at " + m_path);
    }
    // From here on the relay closes the listener; before this, a failed bind or listen has to.
    m_relay = std::make_unique<ConnectionRelay>(listener, server);
}

BusConnectionCutter::~BusConnectionCutter()
{
    m_relay.reset();
    unlink(m_path.c_str());
}

std::string BusConnectionCutter::address() const
{
    return "unix:path=" + m_path;
}

void BusConnectionCutter::cut()
{
    m_relay->cut();
}
