/*
 * Decides at launch whether this process may run. claim tries to own the bus name or, with no bus,
 * to lock a file; the object it returns stands for the claim, and null tells the caller to end.
 * While the object lives on the bus, a later copy's ShowMenu call arrives here and leaves as the
 * menuAsked signal. Destroying the object gives back what was taken.
 */
#include "SingleInstance.h"

#include <cstdio>

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "ApplicationTexts.h"

namespace {

// Long enough for a busy first copy; the later one ends either way.
constexpr int askLimitMs = 5000;

void say(std::string_view text)
{
    // The precision bounds the print, since a string_view need not end in a null character.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

// The lock's descriptor, or -1 when another process holds it. A folder that cannot hold the file
// lets the program run: one copy too many is better than none.
int lockIn(const std::filesystem::path &folder, bool &heldElsewhere)
{
    const std::filesystem::path file = folder / "pendrowel-display.lock";
    // Close-on-exec keeps a started program from inheriting the descriptor and holding the lock
    // after this one ends. The file itself may stay behind: only the lock counts, and the kernel
    // drops that with the last descriptor, after a crash too.
    const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return -1;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        heldElsewhere = true;
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

std::unique_ptr<SingleInstance> SingleInstance::claim(QDBusConnection bus,
                                                      const std::filesystem::path &runtimeFolder)
{
    if (!bus.isConnected()) {
        bool heldElsewhere = false;
        const int lock = lockIn(runtimeFolder, heldElsewhere);
        // Both failures give -1, so the flag tells them apart: a file that could not be opened
        // still yields an instance, just one without a lock.
        if (heldElsewhere) {
            say(applicationtexts::alreadyRunningNoBus);
            return nullptr;
        }
        return std::unique_ptr<SingleInstance>(new SingleInstance(bus, lock));
    }
    const QString name = QString::fromLatin1(busName);
    const auto owned =
        bus.interface()->registerService(name,
                                         QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (owned.isValid() && owned.value() == QDBusConnectionInterface::ServiceNotRegistered) {
        // The name serves as both service and interface, which works because Q_CLASSINFO gives the
        // class the same string as busName.
        const QDBusMessage ask = QDBusMessage::createMethodCall(name,
                                                                QString::fromLatin1(objectPath),
                                                                name,
                                                                QStringLiteral("ShowMenu"));
        // The reply is ignored; blocking only gives the first copy time to answer before this
        // process ends.
        bus.call(ask, QDBus::Block, askLimitMs);
        say(applicationtexts::alreadyRunning);
        return nullptr;
    }
    auto instance = std::unique_ptr<SingleInstance>(new SingleInstance(bus, -1));
    bus.registerObject(QString::fromLatin1(objectPath),
                       instance.get(),
                       QDBusConnection::ExportScriptableSlots);
    return instance;
}

SingleInstance::SingleInstance(QDBusConnection bus, int lock)
    : m_bus(std::move(bus))
    , m_lock(lock)
{}

SingleInstance::~SingleInstance()
{
    // Closing the descriptor releases the lock. An instance with a lock never registered anything
    // on the bus, so there is nothing more to undo.
    if (m_lock >= 0) {
        ::close(m_lock);
        return;
    }
    if (m_bus.isConnected()) {
        m_bus.unregisterObject(QString::fromLatin1(objectPath));
        m_bus.interface()->unregisterService(QString::fromLatin1(busName));
    }
}

void SingleInstance::ShowMenu()
{
    Q_EMIT menuAsked();
}
