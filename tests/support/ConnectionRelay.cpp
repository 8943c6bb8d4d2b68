/*
 * Carries bytes both ways between clients and a server's local socket. One thread polls a wake-up
 * pipe, the listener and both ends of each open pair; a new client gets its own connection to the
 * server, and a pair ends when either side closes or fails. The list of pairs is shared with
 * whichever thread calls cut(), so a mutex guards it.
 */
#include "ConnectionRelay.h"

#include <array>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int connectTo(const std::string &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // "@name": the abstract namespace, whose names start with a zero byte.
    const bool abstract = path.starts_with('@');
    const std::size_t length = path.copy(address.sun_path + (abstract ? 1 : 0),
                                         sizeof address.sun_path - 2,
                                         abstract ? 1 : 0);
    // An abstract name is as long as the size says, so trailing zero bytes would count as part of
    // it. "@/tmp/x" becomes a zero byte and 6 characters, 7 bytes after the family field; a path
    // ends at its zero byte and can pass the whole struct.
    const auto size = abstract ? socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length)
                               : socklen_t(sizeof address);
    if (connect(fd, reinterpret_cast<const sockaddr *>(&address), size) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One write may take only a part: if 40000 of 65536 bytes go, the next turn sends the other 25536.
bool writeAll(int fd, const char *bytes, ssize_t count)
{
    while (count > 0) {
        const ssize_t written = write(fd, bytes, static_cast<std::size_t>(count));
        if (written <= 0) {
            return false;
        }
        bytes += written;
        count -= written;
    }
    return true;
}

} // namespace

struct ConnectionRelay::Relay
{
    struct Pair
    {
        int client = -1;
        int server = -1;
    };

    std::string serverSocket;
    int listener = -1;
    std::array<int, 2> wake{-1, -1}; // written to when the relay is to end
    std::mutex mutex;
    std::vector<Pair> pairs;
    std::jthread thread;

    Relay(int listeningSocket, std::string server)
        : serverSocket(std::move(server))
        , listener(listeningSocket)
    {
        // The destructor does not run when the constructor throws, so the listener is closed here.
        if (pipe2(wake.data(), O_CLOEXEC) != 0) {
            close(listener);
            throw std::runtime_error("no pipe for the relay");
        }
        thread = std::jthread([this](std::stop_token stop) { run(stop); });
    }

    ~Relay()
    {
        // The request comes before the byte: poll waits without a time-out, and the woken loop
        // looks at the request alone. The join comes before the closes, so the thread never polls
        // a closed descriptor.
        thread.request_stop();
        const char byte = 0;
        [[maybe_unused]] const auto written = write(wake[1], &byte, 1);
        thread.join();
        for (const Pair &pair : pairs) {
            close(pair.client);
            close(pair.server);
        }
        close(listener);
        close(wake[0]);
        close(wake[1]);
    }

    void cut()
    {
        // Shuts down without closing: the relay thread still uses these descriptors, and closes
        // them in drop once it reads the end.
        std::lock_guard lock(mutex);
        for (const Pair &pair : pairs) {
            shutdown(pair.client, SHUT_RDWR);
            shutdown(pair.server, SHUT_RDWR);
        }
    }

    void run(std::stop_token stop)
    {
        while (!stop.stop_requested()) {
            std::vector<pollfd> watched{{wake[0], POLLIN, 0}, {listener, POLLIN, 0}};
            std::vector<Pair> current;
            {
                std::lock_guard lock(mutex);
                current = pairs;
            }
            for (const Pair &pair : current) {
                watched.push_back({pair.client, POLLIN, 0});
                watched.push_back({pair.server, POLLIN, 0});
            }
            poll(watched.data(), watched.size(), -1);
            if (watched[1].revents & POLLIN) {
                accept();
            }
            // Pair i of the snapshot has entries 2 + 2i and 3 + 2i, so pair 1 has 4 and 5. drop
            // alters the shared list, not the snapshot, which keeps these indexes right; a client
            // accepted in this round is first watched in the next.
            for (std::size_t i = 0; i < current.size(); ++i) {
                const Pair &pair = current[i];
                if ((watched[2 + 2 * i].revents && !relay(pair.client, pair.server))
                    || (watched[3 + 2 * i].revents && !relay(pair.server, pair.client))) {
                    drop(pair);
                }
            }
        }
    }

    void accept()
    {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        const int server = client < 0 ? -1 : connectTo(serverSocket);
        if (server < 0) {
            close(client);
            return;
        }
        std::lock_guard lock(mutex);
        pairs.push_back({client, server});
    }

    static bool relay(int from, int to)
    {
        std::array<char, 65536> buffer;
        const ssize_t count = read(from, buffer.data(), buffer.size());
        return count > 0 && writeAll(to, buffer.data(), count);
    }

    void drop(const Pair &pair)
    {
        std::lock_guard lock(mutex);
        std::erase_if(pairs, [&](const Pair &p) { return p.client == pair.client; });
        // Closed under the lock, so that cut() cannot shut down a number the system has since
        // given to another descriptor.
        close(pair.client);
        close(pair.server);
    }
};

ConnectionRelay::ConnectionRelay(int listener, std::string serverSocket)
    : m_relay(std::make_unique<Relay>(listener, std::move(serverSocket)))
{}

ConnectionRelay::~ConnectionRelay() = default;

void ConnectionRelay::cut()
{
    m_relay->cut();
}
