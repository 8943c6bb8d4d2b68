#pragma once

#include <vector>

class DisplayServer;
class LidSensor;
class PowerSupplies;

// The computer's present power, lid and monitor state. Every read asks afresh; any failure to
// read reads as false.
class Power
{
public:
    struct Platform
    {
        const PowerSupplies &supplies;
        // Asked in this order; the first that knows about a lid answers.
        std::vector<const LidSensor *> lidSensors;
        DisplayServer &displays;
    };

    explicit Power(Platform platform);

    // Mains power, as a desktop without a battery also has.
    bool onAC() const;
    bool lidClosed() const;
    // An online display that is neither built in nor one of this program's own.
    bool hasOtherMonitor() const;

private:
    Platform m_platform;
};
