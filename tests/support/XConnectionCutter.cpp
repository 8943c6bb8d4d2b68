#include "XConnectionCutter.h"

#include <array>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int xTcpPortBase = 6000;

// The server's own socket, from a local $DISPLAY such as ":12" or ":12.0".
std::string serverSocketPath()
{
    const char *display = std::getenv("DISPLAY");
    if (!display || display[0] != ':') {
        throw std::runtime_error("the cutter needs a local X server in $DISPLAY");
    }
    const std::string number = display + 1;
    return "/tmp/.X11-unix/X" + number.substr(0, number.find('.'));
}

int connectTo(const std::string &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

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

struct XConnectionCutter::Relay
{
    struct Pair
    {
        int client = -1;
        int server = -1;
    };

    std::string serverSocket = serverSocketPath();
    int listener = -1;
    int number = 0;
    std::array<int, 2> wake{-1, -1}; // written to when the relay is to end
    std::mutex mutex;
    std::vector<Pair> pairs;
    std::jthread thread;

    Relay()
    {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        for (number = 100; number < 1000; ++number) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(xTcpPortBase + number));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
                break;
            }
        }
        if (number == 1000 || listen(listener, 8) != 0 || pipe2(wake.data(), O_CLOEXEC) != 0) {
            close(listener);
            throw std::runtime_error("no free TCP display number for the relay");
        }
        thread = std::jthread([this](std::stop_token stop) { run(stop); });
    }

    ~Relay()
    {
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
        close(pair.client);
        close(pair.server);
    }
};

XConnectionCutter::XConnectionCutter()
    : m_relay(std::make_unique<Relay>())
{}

XConnectionCutter::~XConnectionCutter() = default;

std::string XConnectionCutter::displayName() const
{
    return "127.0.0.1:" + std::to_string(m_relay->number);
}

void XConnectionCutter::cut()
{
    m_relay->cut();
}
