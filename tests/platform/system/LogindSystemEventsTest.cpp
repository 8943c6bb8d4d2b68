// On a private bus: logind and the desktop's screen saver, stood in for by objects of this test
// on a thread of their own, tell of sleep, wake, lock and unlock; the app model logs each once and
// tells its session; logind's inhibitors are held as long as their descriptor is open.
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "PendrowelDisplay/model/Model.h"
#include "TolvoStream/link/LinkedScreens.h"
#include "platform/system/LogindSystemEvents.h"
#include "support/Arrivals.h"
#include "support/EventWait.h"
#include "support/LookUntil.h"
#include "support/ModelFixture.h"

namespace {

using namespace std::chrono_literals;

const QString logind = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_3");
const QString screenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString standInConnection = QStringLiteral("logind stand-in");

} // namespace

// logind's manager as the system offers it: it knows this process's session and hands out one
// end of a pipe per inhibitor, keeping the other end for the test.
class LogindStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    Arrivals<std::string> calls;
    Arrivals<int> readEnds;

public Q_SLOTS:

    QDBusObjectPath GetSessionByPID(quint32 pid)
    {
        calls.add("GetSessionByPID " + std::to_string(pid));
        return QDBusObjectPath(sessionPath);
    }

    QDBusUnixFileDescriptor
    Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        calls.add("Inhibit " + what.toStdString() + " " + who.toStdString() + ": "
                  + why.toStdString() + " (" + mode.toStdString() + ")");
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return {};
        }
        readEnds.add(ends[0]);
        // The reply carries a copy of its own; ours goes at once, so that the caller's copy is
        // the last open write end.
        QDBusUnixFileDescriptor handedOut(ends[1]);
        ::close(ends[1]);
        return handedOut;
    }
};

namespace {

// Whether every write end of an inhibitor's pipe is closed: the hold was let go.
bool endOfFile(int readEnd)
{
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);
    char byte = 0;
    const ssize_t read = ::read(readEnd, &byte, 1);
    EXPECT_TRUE(read == 0 || errno == EAGAIN);
    return read == 0;
}

// Whether the hold is let go within the safety net. The stand-in's thread may still hold its
// reply's copy of the write end for a moment after the reply went out, so this looks again.
bool letGo(int readEnd)
{
    return lookUntil([readEnd] { return endOfFile(readEnd); });
}

class SystemEventsOnABus : public testing::Test
{
protected:
    void SetUp() override
    {
        standIn.moveToThread(&serving);
        serving.start();
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.registerObject(managerPath, &standIn, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(logind));
        ASSERT_TRUE(bus.registerService(screenSaver));
    }

    void TearDown() override
    {
        bus.unregisterService(screenSaver);
        bus.unregisterService(logind);
        bus.unregisterObject(managerPath);
        QDBusConnection::disconnectFromBus(standInConnection);
        serving.quit();
        serving.wait();
        for (const int readEnd : standIn.readEnds.values()) {
            ::close(readEnd);
        }
    }

    void prepareForSleep(bool sleeping)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(managerPath,
                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                       QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        ASSERT_TRUE(bus.send(signal));
    }

    void sessionChanged(const QString &interface, const QVariantMap &changed)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(sessionPath,
                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("PropertiesChanged"));
        signal << interface << changed << QStringList();
        ASSERT_TRUE(bus.send(signal));
    }

    void lockedHint(bool locked)
    {
        sessionChanged(QStringLiteral("org.freedesktop.login1.Session"),
                       {{QStringLiteral("LockedHint"), locked}});
    }

    void screenSaverActive(bool active)
    {
        QDBusMessage signal = QDBusMessage::createSignal(screenSaverPath,
                                                         screenSaver,
                                                         QStringLiteral("ActiveChanged"));
        signal << active;
        ASSERT_TRUE(bus.send(signal));
    }

    QThread serving;
    LogindStandIn standIn;
    // The stand-ins' own connection, on which they send their signals in order.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, standInConnection);
};

TEST_F(SystemEventsOnABus, TheModelLogsEachChangeOnceAndTellsItsSession)
{
    ModelFixture fixture;
    fixture.defaults->set("setupDone", true);
    // Both of the program's buses are the private one here.
    LogindSystemEvents events(QDBusConnection::sessionBus(),
                              QDBusConnection::sessionBus(),
                              "Pendrowel Display");
    EXPECT_EQ(standIn.calls.values(),
              std::vector<std::string>{"GetSessionByPID " + std::to_string(::getpid())});
    Model model(fixture.services(events));
    model.start("ABC123", false);
    FakeSession *session = fixture.sessions.made.back().get();

    // Connected after the model, so the model has logged when the wait looks again.
    EventWait wait;
    for (const auto signal : {&SystemEvents::willSleep,
                              &SystemEvents::didWake,
                              &SystemEvents::screenLocked,
                              &SystemEvents::screenUnlocked}) {
        QObject::connect(&events, signal, [&wait] { wait.wake(); });
    }
    const auto logged = [&](const std::vector<std::string> &expected) {
        return wait.until([&] { return fixture.loggedMessages() == expected; }, 20s);
    };

    // Each change is sent once the one before it was heard: Qt's bus connection does not always
    // hand two signals sent back to back on in the order they were sent, and a real sleep, wake
    // or lock never follows the one before within microseconds.
    std::vector<std::string> expected;
    const auto hears = [&](const char *line) {
        expected.emplace_back(line);
        return logged(expected);
    };
    prepareForSleep(true);
    EXPECT_TRUE(hears("the computer is going to sleep"));
    prepareForSleep(false);
    EXPECT_TRUE(hears("the computer woke")) << testing::PrintToString(fixture.loggedMessages());
    EXPECT_EQ(session->calls, (std::vector<std::string>{"start", "stop"}))
        << "going to sleep stops it";
    model.start("ABC123", false);
    session = fixture.sessions.made.back().get();

    // One lock seen by both sources, another property, a hint that is not a Boolean, and
    // another interface's properties: one line each way.
    lockedHint(true);
    EXPECT_TRUE(hears("the computer locked its screen"));
    screenSaverActive(true);
    sessionChanged(QStringLiteral("org.freedesktop.login1.Session"),
                   {{QStringLiteral("Active"), false}});
    sessionChanged(QStringLiteral("org.freedesktop.login1.Session"),
                   {{QStringLiteral("LockedHint"), QStringLiteral("no")}});
    sessionChanged(QStringLiteral("org.freedesktop.login1.User"),
                   {{QStringLiteral("LockedHint"), false}});
    lockedHint(false);
    EXPECT_TRUE(hears("the computer was unlocked"));
    // The screen saver alone is heard too.
    screenSaverActive(true);
    EXPECT_TRUE(hears("the computer locked its screen"));
    prepareForSleep(true);
    EXPECT_TRUE(hears("the computer is going to sleep"))
        << testing::PrintToString(fixture.loggedMessages());
    EXPECT_EQ(
        session->calls,
        (std::vector<std::string>{"start", "setLocked 1", "setLocked 0", "setLocked 1", "stop"}));
}

TEST_F(SystemEventsOnABus, SleepWaitsUntilTheSessionHasStopped)
{
    ModelFixture fixture;
    fixture.defaults->set("setupDone", true);
    fixture.sessions.prepare = [](FakeSession &session) {
        session.holdStop = true;
    };
    LogindSystemEvents events(QDBusConnection::sessionBus(),
                              QDBusConnection::sessionBus(),
                              "Pendrowel Display");
    Model model(fixture.services(events));
    model.start("ABC123", false);
    ASSERT_EQ(fixture.sessions.made.size(), 1U);
    FakeSession &session = *fixture.sessions.made.front();
    ASSERT_TRUE(session.running);
    const std::vector<int> readEnds = standIn.readEnds.values();
    ASSERT_EQ(readEnds.size(), 1U);
    EXPECT_EQ(standIn.calls.values().back(),
              "Inhibit sleep Pendrowel Display: Ending Display before the machine sleeps (delay)");

    EventWait wait;
    QObject::connect(&events, &SystemEvents::willSleep, [&wait] { wait.wake(); });
    prepareForSleep(true);
    ASSERT_TRUE(wait.until([&] { return session.calls.back() == "stop"; }, 20s));
    EXPECT_EQ(session.calls.back(), "stop");
    EXPECT_FALSE(endOfFile(readEnds[0])) << "sleep went ahead before the session stopped";
    session.finishStop();
    EXPECT_TRUE(letGo(readEnds[0]));
    EXPECT_EQ(model.status(), "Display ended because the computer went to sleep");
}

TEST_F(SystemEventsOnABus, TheLidSwitchIsHeldWhileTheStandbyIsWanted)
{
    ModelFixture fixture;
    fixture.defaults->set("setupDone", true);
    fixture.defaults->set("stayReady", true);
    fixture.laptop.onMains = true;
    fixture.displays.addDisplay({0, 0, 1440, 900}, true);
    {
        LinkedScreens store(fixture.secrets, *fixture.defaults);
        ASSERT_TRUE(store.replace({{"car", Bytes(32, 3)}}, Bytes(32, 7), {}));
    }
    LogindSystemEvents events(QDBusConnection::sessionBus(),
                              QDBusConnection::sessionBus(),
                              "Pendrowel Display");
    auto model = std::make_unique<Model>(fixture.services(events));
    const std::vector<int> readEnds = standIn.readEnds.values();
    ASSERT_EQ(readEnds.size(), 1U) << "taken before the lid closes";
    EXPECT_EQ(standIn.calls.values().back(),
              "Inhibit handle-lid-switch Pendrowel Display: Listening for the iPhone to start "
              "Display (block)");
    fixture.laptop.closed = true;
    fixture.time.advance(4s);
    EXPECT_FALSE(endOfFile(readEnds[0]));
    EXPECT_EQ(standIn.readEnds.values().size(), 1U);

    fixture.laptop.onMains = false;
    fixture.time.advance(4s);
    EXPECT_TRUE(letGo(readEnds[0]));
    fixture.settle(model);
}

TEST_F(SystemEventsOnABus, AHoldLastsAsLongAsItsDescriptor)
{
    LogindSystemEvents events(QDBusConnection::sessionBus(),
                              QDBusConnection::sessionBus(),
                              "Pendrowel Display");
    std::unique_ptr<SystemEvents::Hold> delay = events.sleepDelay("Saying goodbye to the car");
    std::unique_ptr<SystemEvents::Hold> block = events.lidSwitchBlock("Listening for the phone");
    ASSERT_NE(delay, nullptr);
    ASSERT_NE(block, nullptr);
    const std::vector<std::string> calls = standIn.calls.values();
    ASSERT_EQ(calls.size(), 3U);
    EXPECT_EQ(calls[1], "Inhibit sleep Pendrowel Display: Saying goodbye to the car (delay)");
    EXPECT_EQ(calls[2],
              "Inhibit handle-lid-switch Pendrowel Display: Listening for the phone (block)");

    const std::vector<int> readEnds = standIn.readEnds.values();
    ASSERT_EQ(readEnds.size(), 2U);
    EXPECT_FALSE(endOfFile(readEnds[0])) << "the sleep delay was let go while held";
    EXPECT_FALSE(endOfFile(readEnds[1])) << "the lid switch block was let go while held";

    delay.reset();
    EXPECT_TRUE(letGo(readEnds[0]));
    EXPECT_FALSE(endOfFile(readEnds[1]));
    block.reset();
    EXPECT_TRUE(letGo(readEnds[1]));
}

TEST(SystemEventsWithoutServices, ABusWithoutLogindGivesNoHolds)
{
    LogindSystemEvents events(QDBusConnection::sessionBus(),
                              QDBusConnection::sessionBus(),
                              "Pendrowel Display");
    EXPECT_EQ(events.sleepDelay("Saying goodbye to the car"), nullptr);
    EXPECT_EQ(events.lidSwitchBlock("Listening for the phone"), nullptr);
}

TEST(SystemEventsWithoutServices, WithoutABusTheModelStartsAllTheSame)
{
    QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                      QStringLiteral("no bus"));
    ASSERT_FALSE(none.isConnected());
    LogindSystemEvents events(none, none, "Pendrowel Display");
    EXPECT_EQ(events.sleepDelay("Saying goodbye to the car"), nullptr);
    EXPECT_EQ(events.lidSwitchBlock("Listening for the phone"), nullptr);

    ModelFixture fixture;
    Model model(fixture.services(events));
    fixture.time.advance(1s);
    EXPECT_NE(model.windows().window("setup"), nullptr);
    EXPECT_EQ(model.status(), "Not sending");
    QDBusConnection::disconnectFromBus(QStringLiteral("no bus"));
}

} // namespace

#include "LogindSystemEventsTest.moc"
