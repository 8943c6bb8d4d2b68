// On a private session bus: the desktop's screen saver service, stood in for by an object of this
// test on a thread of its own, is asked to hold the displays awake and to let them go again.
#include <QDBusConnection>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include "platform/power/ScreenSaverKeepAwake.h"
#include "support/Arrivals.h"

namespace {

const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");
constexpr quint32 cookie = 4711;

} // namespace

// The screen saver's interface as the desktop offers it; it records every call.
class ScreenSaverStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    Arrivals<std::string> calls;

public Q_SLOTS:

    quint32 Inhibit(const QString &application, const QString &reason)
    {
        calls.add("Inhibit " + application.toStdString() + ": " + reason.toStdString());
        return cookie;
    }

    void UnInhibit(quint32 released) { calls.add("UnInhibit " + std::to_string(released)); }
};

namespace {

TEST(ScreenSaverKeepAwake, HoldsTheDisplaysAwakeThroughTheDesktopsService)
{
    ScreenSaverKeepAwake keepAwake("Pendrowel Display");
    EXPECT_EQ(keepAwake.hold("Sending the display to the car"), nullptr)
        << "nothing holds the displays without the service";

    QThread serving;
    ScreenSaverStandIn standIn;
    standIn.moveToThread(&serving);
    serving.start();
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                        QStringLiteral("screen saver stand-in"));
    ASSERT_TRUE(bus.registerObject(path, &standIn, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(service));

    std::unique_ptr<KeepAwake::Hold> held = keepAwake.hold("Sending the display to the car");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(
        standIn.calls.values(),
        std::vector<std::string>{"Inhibit Pendrowel Display: Sending the display to the car"});
    held.reset();
    EXPECT_TRUE(standIn.calls.waitUntil(
        [](const std::vector<std::string> &calls) { return calls.size() == 2; }));
    EXPECT_EQ(standIn.calls.values().back(), "UnInhibit 4711");

    bus.unregisterService(service);
    bus.unregisterObject(path);
    QDBusConnection::disconnectFromBus(QStringLiteral("screen saver stand-in"));
    serving.quit();
    serving.wait();
}

} // namespace

#include "ScreenSaverKeepAwakeTest.moc"
