/*
 * Checks that work posted from another thread runs on the main thread and is dropped once its
 * owner is gone, and that a detached coroutine reports a late failure as a Qt warning. Posted
 * calls are delivered by processEvents(), so nothing has to wait.
 */
#include <stdexcept>
#include <thread>

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include "core/Detached.h"
#include "core/MainThread.h"
#include "core/OneShot.h"

namespace {

TEST(PostToMain, RunsOnTheMainThreadOnlyWhileTheOwnerLives)
{
    const auto mainThread = std::this_thread::get_id();
    auto owner = std::make_shared<int>(0);
    auto gone = std::make_shared<int>(0);
    auto qtOwner = std::make_unique<QObject>();
    const QPointer<QObject> qtGuard = qtOwner.get();
    std::thread::id ranOn;
    bool ranForGone = false;
    bool ranForDeletedObject = false;

    // The join comes before the resets, so the three calls are posted while their owners still
    // live. Ownership therefore has to be checked when a call is about to run, not when it is
    // posted.
    std::thread([&, weak = std::weak_ptr<int>(owner), weakGone = std::weak_ptr<int>(gone)] {
        postToMain(weak, [&](int &value) {
            value = 1;
            ranOn = std::this_thread::get_id();
        });
        postToMain(weakGone, [&](int &) { ranForGone = true; });
        postToMain(qtGuard, [&](QObject &) { ranForDeletedObject = true; });
    }).join();
    gone.reset();
    qtOwner.reset();
    QCoreApplication::processEvents();

    EXPECT_EQ(*owner, 1);
    EXPECT_EQ(ranOn, mainThread);
    EXPECT_FALSE(ranForGone);
    EXPECT_FALSE(ranForDeletedObject);
}

QString lastWarning;

// Qt takes a plain function pointer as handler, which cannot capture, so the text goes into a
// global.
void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg) {
        lastWarning = message;
    }
}

QCoro::Task<int> failAfter(OneShot<int> &go)
{
    co_await go.wait();
    throw std::runtime_error("the peer went away");
}

TEST(Detach, AFailureAfterASuspensionIsLoggedNotLost)
{
    const auto previous = qInstallMessageHandler(recordWarning);
    OneShot<int> go;
    detach(failAfter(go), "looking for the car");
    EXPECT_TRUE(lastWarning.isEmpty());
    // Resumes the coroutine inside this call, so its exception is logged before the previous
    // handler is put back.
    go.fire(1);
    qInstallMessageHandler(previous);
    EXPECT_EQ(lastWarning, QStringLiteral("looking for the car failed: the peer went away"));
}

} // namespace
