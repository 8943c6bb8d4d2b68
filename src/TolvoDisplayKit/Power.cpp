/*
 * Reduces the lists of power supplies, lid sensors and online displays to single yes-or-no
 * answers, read through the platform objects held since construction.
 */
#include "Power.h"

#include <algorithm>

#include "VirtualDisplay.h"
#include "platform/power/LidSensor.h"
#include "platform/power/PowerSupplies.h"

Power::Power(Platform platform)
    : m_platform(std::move(platform))
{}

// An empty list reads as mains, while a list that could not be read does not. A battery that is
// absent or does not power the computer has no say.
bool Power::onAC() const
{
    const auto supplies = m_platform.supplies.read();
    if (!supplies) {
        return false; // no information
    }
    const auto any = [&](auto predicate) {
        return std::any_of(supplies->begin(), supplies->end(), predicate);
    };
    if (any([](const PowerSupply &supply) {
            return supply.online && (supply.type == "Mains" || supply.type.starts_with("USB"));
        })) {
        return true;
    }
    // Without a battery of its own the computer runs on mains, whatever else is listed.
    return !any([](const PowerSupply &supply) {
        return supply.type == "Battery" && supply.present && supply.powersComputer;
    });
}

bool Power::lidClosed() const
{
    for (const LidSensor *sensor : m_platform.lidSensors) {
        // An open lid is an answer too: a sensor reporting false ends the search, and only an
        // empty optional passes the question to the next one.
        if (const auto closed = sensor->lidClosed()) {
            return *closed;
        }
    }
    return false;
}

bool Power::hasOtherMonitor() const
{
    DisplayServer &displays = m_platform.displays;
    const auto ids = VirtualDisplay::online(displays);
    return std::any_of(ids.begin(), ids.end(), [&](DisplayId id) {
        return !displays.isBuiltin(id) && displays.vendorNumber(id) != VirtualDisplay::vendor;
    });
}
