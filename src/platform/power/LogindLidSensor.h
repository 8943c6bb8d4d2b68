#pragma once

#include <chrono>

#include <QDBusConnection>

#include "LidSensor.h"

// logind's LidClosed property. Without a system bus, or without logind on it, it knows nothing.
class LogindLidSensor final : public LidSensor
{
public:
    explicit LogindLidSensor(QDBusConnection bus = QDBusConnection::systemBus(),
                             std::chrono::milliseconds timeout = std::chrono::seconds(1));

    std::optional<bool> lidClosed() const override;

private:
    QDBusConnection m_bus;
    std::chrono::milliseconds m_timeout;
};
