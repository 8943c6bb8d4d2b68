#pragma once

#include <chrono>
#include <cstdint>

using SystemTime = std::chrono::system_clock::time_point;

// Every "now" of the program. The uptime stands still while the machine sleeps; the continuous
// clock keeps counting through sleep, as the cancellable waits need.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual double uptimeSeconds() const = 0;
    virtual std::chrono::nanoseconds continuousNow() const = 0;
    virtual SystemTime wallNow() const = 0;
    // Host time of frames and sound blocks, on the uptime clock.
    virtual std::uint64_t hostTimeNs() const = 0;
};

class SystemClock final : public Clock
{
public:
    double uptimeSeconds() const override;
    std::chrono::nanoseconds continuousNow() const override;
    SystemTime wallNow() const override;
    std::uint64_t hostTimeNs() const override;
};
