#pragma once

#include "InterfaceAddresses.h"

namespace network {

// The addresses the kernel lists (getifaddrs).
class SystemInterfaceAddresses final : public InterfaceAddresses
{
public:
    std::optional<std::vector<InterfaceAddress>> read() const override;
};

} // namespace network
