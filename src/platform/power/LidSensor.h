#pragma once

#include <optional>

// Whether the built-in display's lid is closed. Safe on any thread.
class LidSensor
{
public:
    virtual ~LidSensor() = default;

    // Empty when this sensor knows nothing about a lid.
    virtual std::optional<bool> lidClosed() const = 0;
};
