#pragma once

#include <chrono>
#include <optional>

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "SystemEvents.h"

// SystemEvents over D-Bus: logind's PrepareForSleep and its session's LockedHint on the system
// bus, and the desktop's screen saver (org.freedesktop.ScreenSaver ActiveChanged) on the session
// bus as a second source of the lock. A lock that both sources report is told once. The holds are
// logind inhibitors: the descriptor Inhibit returns is held open and closed when the hold goes.
// A bus that is missing, or a service that is not on it, gives no events and no holds; nothing
// fails. Main thread only.
class LogindSystemEvents final : public SystemEvents
{
    Q_OBJECT

public:
    LogindSystemEvents(QDBusConnection systemBus,
                       QDBusConnection sessionBus,
                       std::string applicationName,
                       std::chrono::milliseconds callTimeout = std::chrono::seconds(1));

    std::unique_ptr<Hold> sleepDelay(const std::string &why) override;
    std::unique_ptr<Hold> lidSwitchBlock(const std::string &why) override;

private Q_SLOTS:
    void prepareForSleep(bool sleeping);
    void sessionPropertiesChanged(const QString &interface,
                                  const QVariantMap &changed,
                                  const QStringList &invalidated);
    void screenSaverActiveChanged(bool active);

private:
    // The object path of this process's logind session; empty when logind does not know it.
    QString sessionPath();
    void lockChanged(bool locked);
    std::unique_ptr<Hold> inhibit(const QString &what, const std::string &why, const QString &mode);

    QDBusConnection m_systemBus;
    QDBusConnection m_sessionBus;
    std::string m_applicationName;
    std::chrono::milliseconds m_callTimeout;
    bool m_sleeping = false;
    bool m_locked = false;
};
