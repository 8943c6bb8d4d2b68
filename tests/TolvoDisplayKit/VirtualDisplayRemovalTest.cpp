/*
 * Checks when and on which thread the removal handler runs. A report from the simulated server is
 * only queued, so the tests choose the moment of delivery themselves and can change the handler or
 * release the display in between.
 */
#include <QCoreApplication>
#include <QThread>

#include "DisplayFixture.h"

namespace {

// The server reports a removal from a thread of its own; the handler runs when the main thread
// gets to it.
class Removal : public DisplayFixture
{
protected:
    // No event loop runs during a test, so a queued report waits until this is called.
    void deliverToMain() { QCoreApplication::sendPostedEvents(); }

    std::unique_ptr<VirtualDisplay> display = make();
    int runs = 0;
    bool ranOnMain = false;

    std::function<void()> countingHandler()
    {
        return [this] {
            ++runs;
            ranOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        };
    }
};

TEST_F(Removal, RunsTheHandlerOnTheMainThread)
{
    display->setOnRemoved(countingHandler());
    sim.removeFromOutside(display->displayID());
    EXPECT_EQ(runs, 0); // not on the reporting thread
    deliverToMain();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ranOnMain);
    EXPECT_FALSE(display->isOnline());
}

TEST_F(Removal, BeforeAHandlerRunsNothingAndAHandlerSetLaterRunsOnTheNextReport)
{
    // A report delivered without a handler is dropped, not kept for a later one.
    sim.reportRemoval(display->displayID());
    deliverToMain();
    display->setOnRemoved(countingHandler());
    EXPECT_EQ(runs, 0);

    sim.reportRemoval(display->displayID());
    deliverToMain();
    EXPECT_EQ(runs, 1);
}

TEST_F(Removal, TheHandlerSetWhenTheMainThreadGetsThereRuns)
{
    // The handler is looked up on delivery, not when the report arrives.
    sim.reportRemoval(display->displayID());
    display->setOnRemoved(countingHandler());
    deliverToMain();
    EXPECT_EQ(runs, 1);
}

TEST_F(Removal, AReleasedDisplayHearsNothing)
{
    display->setOnRemoved(countingHandler());
    const DisplayId id = display->displayID();
    // Already queued when the display goes away.
    sim.reportRemoval(id);
    display.reset();
    deliverToMain();
    EXPECT_EQ(runs, 0);
}

TEST_F(Removal, TheOwnerMayReleaseTheDisplayInsideTheHandler)
{
    display->setOnRemoved([this] {
        display.reset();
        // Uses the captured pointer after the display is gone, so the running handler must outlive
        // its owner.
        ++runs;
    });
    sim.removeFromOutside(display->displayID());
    deliverToMain();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(display, nullptr);
}

} // namespace
