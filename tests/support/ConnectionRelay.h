#pragma once

#include <memory>
#include <string>

// Relays every connection made to a listening socket to a local socket of a server, on a thread
// of its own, until the test cuts them all, as a server does when it drops a client.
class ConnectionRelay
{
public:
    // Takes the listening socket. The server's socket is a path, or "@name" in the abstract
    // namespace.
    ConnectionRelay(int listener, std::string serverSocket);
    ~ConnectionRelay();

    ConnectionRelay(const ConnectionRelay &) = delete;
    ConnectionRelay &operator=(const ConnectionRelay &) = delete;

    // Closes every connection made through here, at both ends.
    void cut();

private:
    struct Relay;

    std::unique_ptr<Relay> m_relay;
};
