#pragma once

#include <optional>
#include <string>
#include <vector>

// One power supply as the kernel describes it.
struct PowerSupply
{
    std::string name{};
    std::string type{}; // "Mains", "Battery", "USB", "UPS" ...
    bool online = false; // delivers power now (mains and USB supplies)
    bool present = true; // a battery in its slot
    bool powersComputer = true; // false for a peripheral's own battery (a wireless mouse)
};

// The power supplies of this computer. Safe on any thread.
class PowerSupplies
{
public:
    virtual ~PowerSupplies() = default;

    // Empty when the list cannot be read at all; an empty list when there are none.
    virtual std::optional<std::vector<PowerSupply>> read() const = 0;
};
