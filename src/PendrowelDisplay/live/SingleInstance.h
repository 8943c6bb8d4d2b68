#pragma once

#include <filesystem>
#include <memory>

#include <QDBusConnection>
#include <QObject>

// One copy of the program per login session: a second copy's displays and log would get in the
// first one's way. The first copy owns a name on the session bus and opens its menu when a later
// copy asks; the later copy asks and ends. Without a session bus a lock on a file in the runtime
// folder tells a later copy that one runs, and nothing can be asked. Main thread only.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.pendrowel.Display")

public:
    static constexpr const char *busName = "app.pendrowel.Display";
    static constexpr const char *objectPath = "/app/pendrowel/Display";

    // This copy's claim on the session; null when another copy holds it, which was then asked to
    // open its menu where a bus could carry the question. `bus` may be disconnected.
    static std::unique_ptr<SingleInstance> claim(QDBusConnection bus,
                                                 const std::filesystem::path &runtimeFolder);
    ~SingleInstance() override;

    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

public Q_SLOTS:
    // What a later copy calls on the bus.
    Q_SCRIPTABLE void ShowMenu();

Q_SIGNALS:
    void menuAsked();

private:
    SingleInstance(QDBusConnection bus, int lock);

    QDBusConnection m_bus;
    int m_lock; // -1 when the bus holds the claim
};
