#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The window-system name of a monitor this program made. Monitors outlive the process that
// made them, so the name carries the owner's process id: a later start can tell a crashed
// run's leftovers from another live instance's displays.
struct OwnMonitorName
{
    int pid = 0;
    std::uint32_t number = 0;

    std::string text() const;
    static std::optional<OwnMonitorName> parse(std::string_view name);
};

// True also for a process this user may not signal.
bool processIsAlive(int pid);
