#pragma once

#include <memory>
#include <string>

class ConnectionRelay;

// A second address of the test's session bus: connections made through it reach the bus over a
// relay in this process, which the test can cut, as a bus does when a client dies. Whatever the
// client owned on the bus ends with it.
class BusConnectionCutter
{
public:
    // Relays to the bus in $DBUS_SESSION_BUS_ADDRESS; throws when that is no local socket.
    BusConnectionCutter();
    ~BusConnectionCutter();

    BusConnectionCutter(const BusConnectionCutter &) = delete;
    BusConnectionCutter &operator=(const BusConnectionCutter &) = delete;

    // "unix:path=…"
    std::string address() const;
    void cut();

private:
    std::string m_path;
    std::unique_ptr<ConnectionRelay> m_relay;
};
