#pragma once

#include <memory>
#include <string>

class ConnectionRelay;

// A second name for the test's X server: clients that connect through it reach the server over a
// relay in this process, which the test can cut, as a server does when it kills a client.
class XConnectionCutter
{
public:
    // Listens on the first free TCP display number on 127.0.0.1; throws when there is none.
    XConnectionCutter();
    ~XConnectionCutter();

    XConnectionCutter(const XConnectionCutter &) = delete;
    XConnectionCutter &operator=(const XConnectionCutter &) = delete;

    // "127.0.0.1:<number>"
    std::string displayName() const;
    // Closes every connection made through here, at both ends.
    void cut();

private:
    int m_number = 0;
    std::unique_ptr<ConnectionRelay> m_relay;
};
