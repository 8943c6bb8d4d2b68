/*
 * Asks logind for its lid property with one blocking D-Bus call per query, keeping no earlier
 * answer, and turns each failure into an empty result, so a caller can tell unknown from open.
 */
#include "LogindLidSensor.h"

#include <QDBusMessage>
#include <QDBusVariant>

LogindLidSensor::LogindLidSensor(QDBusConnection bus, std::chrono::milliseconds timeout)
    : m_bus(std::move(bus))
    , m_timeout(timeout)
{}

std::optional<bool> LogindLidSensor::lidClosed() const
{
    if (!m_bus.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                       QStringLiteral("/org/freedesktop/login1"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.login1.Manager") << QStringLiteral("LidClosed");
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, static_cast<int>(m_timeout.count()));
    // A timeout arrives as an error message, so it ends here as well.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
        return std::nullopt;
    }
    const QVariant value = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
    // The type is checked because toBool would turn an invalid variant into a plausible false.
    if (value.metaType() != QMetaType::fromType<bool>()) {
        return std::nullopt;
    }
    return value.toBool();
}
