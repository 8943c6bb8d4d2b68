// The standby display alone on the simulated window system, in virtual time: made once and
// settled beside the main display, tried again after a refusal, kept through a removal report
// while still online, and dropped once it is offline or dropped by its owner.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "PendrowelDisplay/model/StandbyDisplay.h"
#include "support/SimDisplayServer.h"
#include "support/VirtualTime.h"

namespace {

using namespace std::chrono_literals;

// Each test starts with one main display of 1440 by 900 at the origin and a holder that has not
// yet been asked for a display. Time moves only when a test advances it, so delays are checked to
// the millisecond.
class StandbyDisplayTest : public testing::Test
{
protected:
    StandbyDisplayTest() { displays.addDisplay({0, 0, 1440, 900}, true); }

    ~StandbyDisplayTest() override
    {
        // The holder goes first, then a minute of timers and the posted work run while the clock
        // and the displays still exist. A callback that outlived the holder would show itself
        // here.
        standby.reset();
        time.advance(1min);
        time.runPosted();
    }

    // The display was moved above the main display this many times.
    std::size_t parkings() const
    {
        // Counts every origin change in the log, whichever display it was for.
        return static_cast<std::size_t>(
            std::count_if(displays.configurationLog.begin(),
                          displays.configurationLog.end(),
                          [](const std::string &entry) { return entry.starts_with("setOrigin"); }));
    }

    // The holder is given references to the clock and the displays, so both are declared before
    // it: they are built earlier and destroyed later.
    VirtualTime time;
    SimDisplayServer displays;
    std::unique_ptr<StandbyDisplay> standby = std::make_unique<StandbyDisplay>(displays, time);
};

TEST_F(StandbyDisplayTest, IsMadeOnceThenSettledBesideTheMainDisplay)
{
    standby->hold();
    standby->hold();
    const VirtualDisplay *display = standby->display();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(displays.onlineDisplays().size(), 2U) << "a second hold made a second display";
    EXPECT_EQ(display->pointsWide(), 640);
    EXPECT_EQ(display->pointsHigh(), 400);
    ASSERT_TRUE(displays.display(display->displayID())->descriptor.has_value());
    EXPECT_EQ(displays.display(display->displayID())->descriptor->name, "Pendrowel Standby");
    // Mirroring the new display gives the settling something to undo, otherwise the check for
    // extended below would prove little.
    displays.mirror(displays.mainDisplay(), display->displayID());

    // Both limits are measured from the hold: 1499 + 1 ms reaches 1.5 s, and 499 + 1 ms more
    // reaches 2 s.
    time.advance(1499ms);
    EXPECT_TRUE(display->isMirrored()) << "made extended before 1.5 s";
    time.advance(1ms);
    EXPECT_TRUE(display->isExtended());
    time.advance(499ms);
    EXPECT_EQ(parkings(), 0U) << "parked before 2 s";
    time.advance(1ms);
    EXPECT_EQ(parkings(), 1U);
    // At x 1440 the display starts where the main one ends, and at y -400 its 400 points end at
    // the main one's top, so the two meet only at a corner.
    const RectF bounds = displays.bounds(display->displayID());
    EXPECT_EQ(bounds.x, 1440) << "not at the main display's top-right corner";
    EXPECT_EQ(bounds.y, -400) << "not parked above the main display";
}

TEST_F(StandbyDisplayTest, ARefusalHoldsNoneAndTheNextHoldTriesAgain)
{
    displays.faults.refuseCreate = true;
    standby->hold();
    EXPECT_EQ(standby->display(), nullptr);
    EXPECT_EQ(displays.onlineDisplays().size(), 1U);

    displays.faults.refuseCreate = false;
    standby->hold();
    EXPECT_NE(standby->display(), nullptr);
}

TEST_F(StandbyDisplayTest, ADropWhileSettlingLeavesTheNextDisplayItsOwnSettling)
{
    standby->hold();
    time.advance(1s);
    standby->drop();
    EXPECT_EQ(displays.onlineDisplays().size(), 1U);
    standby->hold();
    // The first display's parking would have come due now, 2 s after the first hold. The second
    // was held at 1 s, so its own comes at 3 s.
    time.advance(1s);
    EXPECT_EQ(parkings(), 0U) << "the dropped display's settling touched the new one";
    time.advance(1s);
    EXPECT_EQ(parkings(), 1U);
}

TEST_F(StandbyDisplayTest, ARemovalWhileStillOnlineKeepsIt)
{
    standby->hold();
    ASSERT_NE(standby->display(), nullptr);
    const DisplayId id = standby->display()->displayID();
    // Only the report is sent and the display stays online, so the holder has to check the display
    // itself before letting go.
    displays.reportRemoval(id);
    QCoreApplication::sendPostedEvents();
    EXPECT_NE(standby->display(), nullptr);

    // This time the display really goes offline, and the holder must give it up.
    displays.removeFromOutside(id);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(standby->display(), nullptr);
}

TEST(StandbyDisplayEnd, ARemovalAfterTheHolderIsGoneTouchesNothing)
{
    VirtualTime time;
    SimDisplayServer displays;
    displays.addDisplay({0, 0, 1440, 900}, true);
    auto standby = std::make_unique<StandbyDisplay>(displays, time);
    standby->hold();
    const DisplayId id = standby->display()->displayID();
    displays.reportRemoval(id);
    // The holder is destroyed while the report may still be queued. Delivering the posted events
    // and running a minute of timers afterwards must not reach it, and only the main display is
    // left online.
    standby.reset();
    QCoreApplication::sendPostedEvents();
    time.advance(1min);
    EXPECT_EQ(displays.onlineDisplays().size(), 1U);
}

} // namespace
