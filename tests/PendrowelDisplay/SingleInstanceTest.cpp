#include <thread>

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "PendrowelDisplay/live/SingleInstance.h"

namespace {

// Two copies of the program as two connections to the test's private session bus.
class TwoCopies : public testing::Test
{
protected:
    ~TwoCopies() override
    {
        for (const char *name : {"first copy", "second copy"}) {
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
        }
    }

    static QDBusConnection connection(const char *name)
    {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                             QString::fromLatin1(name));
    }

    QTemporaryDir runtime;
};

TEST_F(TwoCopies, TheSecondAsksTheFirstToOpenItsMenuAndGoes)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run on a private session bus";
    const auto first =
        SingleInstance::claim(connection("first copy"), runtime.path().toStdString());
    ASSERT_TRUE(first);
    QSignalSpy asked(first.get(), &SingleInstance::menuAsked);

    // The second copy waits for the first one's answer, which the first gives from its event
    // loop: here the same process's main thread, while the second asks from another.
    bool secondClaimed = true;
    std::thread second([&] {
        secondClaimed =
            SingleInstance::claim(connection("second copy"), runtime.path().toStdString())
            != nullptr;
    });
    EXPECT_TRUE(asked.wait()) << "the first copy was not asked";
    second.join();
    EXPECT_FALSE(secondClaimed);
}

TEST_F(TwoCopies, ACopyThatEndedLeavesTheSessionToTheNext)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run on a private session bus";
    auto first = SingleInstance::claim(connection("first copy"), runtime.path().toStdString());
    ASSERT_TRUE(first);
    first.reset();
    EXPECT_TRUE(SingleInstance::claim(connection("second copy"), runtime.path().toStdString()));
}

// Without a bus the runtime folder's lock tells a later copy; one that ended lets it go.
TEST_F(TwoCopies, WithoutABusTheLockInTheRuntimeFolderDecides)
{
    const QDBusConnection noBus(QStringLiteral("no bus"));
    ASSERT_FALSE(noBus.isConnected());
    auto first = SingleInstance::claim(noBus, runtime.path().toStdString());
    ASSERT_TRUE(first);
    EXPECT_FALSE(SingleInstance::claim(noBus, runtime.path().toStdString()));
    first.reset();
    EXPECT_TRUE(SingleInstance::claim(noBus, runtime.path().toStdString()));
}

} // namespace
