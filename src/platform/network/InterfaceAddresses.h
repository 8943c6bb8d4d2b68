#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace network {

// One address of one of the machine's network interfaces.
struct InterfaceAddress
{
    std::string interface; // "wlan0"
    std::optional<std::array<std::uint8_t, 4>> ipv4; // none for any other family

    bool operator==(const InterfaceAddress &) const = default;
};

// The machine's interface addresses, read afresh on every call.
class InterfaceAddresses
{
public:
    virtual ~InterfaceAddresses() = default;

    // None when the list cannot be read.
    virtual std::optional<std::vector<InterfaceAddress>> read() const = 0;
};

} // namespace network
