/*
 * Copies each entry of the linked list from getifaddrs into a vector, while a smart pointer owns
 * the list and frees it on return.
 */
#include "SystemInterfaceAddresses.h"

#include <cstring>
#include <memory>

#include <ifaddrs.h>
#include <netinet/in.h>

namespace network {

namespace {

struct IfaddrsDeleter
{
    void operator()(ifaddrs *list) const { freeifaddrs(list); }
};

using IfaddrsPtr = std::unique_ptr<ifaddrs, IfaddrsDeleter>;

} // namespace

std::optional<std::vector<InterfaceAddress>> SystemInterfaceAddresses::read() const
{
    ifaddrs *raw = nullptr;
    if (getifaddrs(&raw) != 0) {
        return std::nullopt;
    }
    const IfaddrsPtr list(raw);
    std::vector<InterfaceAddress> addresses;
    for (const ifaddrs *entry = list.get(); entry; entry = entry->ifa_next) {
        InterfaceAddress address{entry->ifa_name ? entry->ifa_name : "", std::nullopt};
        // ifa_addr may be null, for an interface without an address; such an entry is still
        // listed, with no ipv4.
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET) {
            sockaddr_in inet{};
            std::memcpy(&inet, entry->ifa_addr, sizeof inet);
            std::array<std::uint8_t, 4> bytes{};
            std::memcpy(bytes.data(), &inet.sin_addr, bytes.size()); // network order
            address.ipv4 = bytes;
        }
        addresses.push_back(std::move(address));
    }
    return addresses;
}

} // namespace network
