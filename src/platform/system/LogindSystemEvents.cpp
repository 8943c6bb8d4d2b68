/*
 * Translates D-Bus signals from logind and the screen saver into this class's sleep, wake, lock
 * and unlock signals, and takes logind inhibitors on request. The constructor subscribes; the
 * slots then pass on only real changes, using m_sleeping and m_locked as the last state told. Both
 * lock sources meet in lockChanged. Inhibitors go through inhibit, which returns a hold that
 * releases its inhibitor when destroyed. Calls to logind block the calling thread for at most the
 * configured timeout.
 */
#include "LogindSystemEvents.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString logind = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString screenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// The descriptor logind handed out: the inhibitor lasts while it is open.
class InhibitorHold final : public SystemEvents::Hold
{
public:
    explicit InhibitorHold(int descriptor)
        : m_descriptor(descriptor)
    {}

    // logind ends the inhibitor once the last copy of the descriptor is closed.
    ~InhibitorHold() override { ::close(m_descriptor); }

    // A copied hold would close the same number twice, and the second close could hit an unrelated
    // file opened in between.
    InhibitorHold(const InhibitorHold &) = delete;
    InhibitorHold &operator=(const InhibitorHold &) = delete;

private:
    int m_descriptor;
};

} // namespace

// A bus that is not connected is passed over: its signals do not come, and the other bus still
// serves.
LogindSystemEvents::LogindSystemEvents(QDBusConnection systemBus,
                                       QDBusConnection sessionBus,
                                       std::string applicationName,
                                       std::chrono::milliseconds callTimeout)
    : m_systemBus(std::move(systemBus))
    , m_sessionBus(std::move(sessionBus))
    , m_applicationName(std::move(applicationName))
    , m_callTimeout(callTimeout)
{
    // Signals are delivered to this object's thread, the main thread, in the order they came.
    if (m_systemBus.isConnected()) {
        // SLOT names are matched as text at run time. Renaming a slot or changing its parameters
        // still compiles, but the connection then fails.
        m_systemBus.connect(logind,
                            managerPath,
                            managerInterface,
                            QStringLiteral("PrepareForSleep"),
                            this,
                            SLOT(prepareForSleep(bool)));
        const QString session = sessionPath();
        // Without a session path, as for a process that belongs to no login session, lock changes
        // can come only from the screen saver.
        if (!session.isEmpty()) {
            m_systemBus.connect(logind,
                                session,
                                propertiesInterface,
                                QStringLiteral("PropertiesChanged"),
                                this,
                                SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
        }
    }
    if (m_sessionBus.isConnected()) {
        m_sessionBus.connect(screenSaver,
                             screenSaverPath,
                             screenSaver,
                             QStringLiteral("ActiveChanged"),
                             this,
                             SLOT(screenSaverActiveChanged(bool)));
    }
}

QString LogindSystemEvents::sessionPath()
{
    QDBusMessage call = QDBusMessage::createMethodCall(logind,
                                                       managerPath,
                                                       managerInterface,
                                                       QStringLiteral("GetSessionByPID"));
    // The argument must go out as an unsigned 32-bit number, the type GetSessionByPID declares; a
    // signed one would not match its signature.
    call << static_cast<quint32>(::getpid());
    const QDBusMessage reply =
        m_systemBus.call(call, QDBus::Block, static_cast<int>(m_callTimeout.count()));
    // A timeout or a refusal arrives as an error message, not a reply, and gives an empty path.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
        return {};
    }
    return qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
}

void LogindSystemEvents::prepareForSleep(bool sleeping)
{
    // logind sends true before the sleep and false after it. A repeated value is dropped, so
    // willSleep and didWake alternate.
    if (sleeping == m_sleeping) {
        return;
    }
    m_sleeping = sleeping;
    if (sleeping) {
        Q_EMIT willSleep();
    } else {
        Q_EMIT didWake();
    }
}

void LogindSystemEvents::sessionPropertiesChanged(const QString &interface,
                                                  const QVariantMap &changed,
                                                  const QStringList &)
{
    // The signal names the interface whose properties changed as its first argument, and one
    // object may have several.
    if (interface != sessionInterface) {
        return;
    }
    const auto hint = changed.constFind(QStringLiteral("LockedHint"));
    // The map holds just the properties that changed, so a signal without LockedHint says nothing
    // about the lock. The type is tested because toBool would convert other values too, such as a
    // number.
    if (hint != changed.constEnd() && hint->metaType() == QMetaType::fromType<bool>()) {
        lockChanged(hint->toBool());
    }
}

void LogindSystemEvents::screenSaverActiveChanged(bool active)
{
    lockChanged(active);
}

void LogindSystemEvents::lockChanged(bool locked)
{
    // Both sources report the same lock: only a change of the state is told.
    if (locked == m_locked) {
        return;
    }
    // Stored before the signal goes out, so a slot that leads back here already meets the new
    // state. If the screen saver reports true and LockedHint then does the same, screenLocked is
    // emitted once.
    m_locked = locked;
    if (locked) {
        Q_EMIT screenLocked();
    } else {
        Q_EMIT screenUnlocked();
    }
}

// A delay only postpones sleep: logind goes on when the hold is destroyed or when its own time
// limit runs out. Work to be done on willSleep therefore has to be short, and the hold dropped
// after it.
std::unique_ptr<SystemEvents::Hold> LogindSystemEvents::sleepDelay(const std::string &why)
{
    return inhibit(QStringLiteral("sleep"), why, QStringLiteral("delay"));
}

// In block mode logind does not act on the lid switch for as long as the hold lives.
std::unique_ptr<SystemEvents::Hold> LogindSystemEvents::lidSwitchBlock(const std::string &why)
{
    return inhibit(QStringLiteral("handle-lid-switch"), why, QStringLiteral("block"));
}

// Any failure, from a missing bus to a refused request, gives null, so callers must be ready to go
// on without a hold.
std::unique_ptr<SystemEvents::Hold>
LogindSystemEvents::inhibit(const QString &what, const std::string &why, const QString &mode)
{
    if (!m_systemBus.isConnected()) {
        return nullptr;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(logind,
                                                       managerPath,
                                                       managerInterface,
                                                       QStringLiteral("Inhibit"));
    // Inhibit takes four strings in this order: what is inhibited, who asks, why, and the mode.
    call << what << QString::fromStdString(m_applicationName) << QString::fromStdString(why)
         << mode;
    const QDBusMessage reply =
        m_systemBus.call(call, QDBus::Block, static_cast<int>(m_callTimeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
        return nullptr;
    }
    const auto descriptor = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    // A reply of another type casts to an invalid descriptor and ends here too.
    if (!descriptor.isValid()) {
        return nullptr;
    }
    // The reply's copy closes with the reply; the hold keeps one of its own.
    const int held = ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    // The copy is made close-on-exec because a program started meanwhile would otherwise inherit
    // it and keep the inhibitor alive after the hold is gone.
    if (held < 0) {
        return nullptr;
    }
    return std::make_unique<InhibitorHold>(held);
}
