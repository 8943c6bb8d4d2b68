/*
 * Reads the system's clocks, joining the two parts of a timespec into one count: 2 s and 5 ns give
 * 2000000005 ns.
 */
#include <ctime>

#include "Clock.h"

namespace {

std::chrono::nanoseconds readClock(clockid_t id)
{
    timespec now{};
    clock_gettime(id, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace

double SystemClock::uptimeSeconds() const
{
    return std::chrono::duration<double>(readClock(CLOCK_MONOTONIC)).count();
}

std::chrono::nanoseconds SystemClock::continuousNow() const
{
    // CLOCK_BOOTTIME includes time spent suspended and CLOCK_MONOTONIC does not, so readings of
    // the two must not be compared.
    return readClock(CLOCK_BOOTTIME);
}

SystemTime SystemClock::wallNow() const
{
    return std::chrono::system_clock::now();
}

std::uint64_t SystemClock::hostTimeNs() const
{
    return static_cast<std::uint64_t>(readClock(CLOCK_MONOTONIC).count());
}
