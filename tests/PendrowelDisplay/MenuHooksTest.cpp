// What the menu runs while it is shown: a look for capture devices, linking while nothing is
// linked, and the search for a waiting car, in virtual time.
#include <chrono>

#include <gtest/gtest.h>

#include "MenuFixture.h"

namespace {

using namespace std::chrono_literals;

// Each test gets a fresh menu that starts hidden with nothing linked, so the order of
// setLinkedCount and show decides which count is the starting value and which is a change.
class MenuHooks : public testing::Test
{
protected:
    // Sizes the view before showing it, then runs the work already posted without advancing the
    // clock. A search due some seconds later stays pending until the test moves the time itself.
    void show()
    {
        menu.fit();
        menu.view.show();
        menu.services.time.runPosted();
    }

    // Counts attempts ever started, cancelled ones included, so the tests compare running totals:
    // 1 after the first showing, 2 after a restart.
    std::size_t attempts() const { return menu.services.links.attempts.size(); }

    // Changes the simulated list and tells the model nothing, so the device turns up in
    // model.captureDevices() once something has looked for it.
    void plugInACaptureDevice()
    {
        menu.services.captureDevices.devices = {
            SimCaptureDevices::Device{.info = {.id = "cam-1",
                                               .name = "Cam Link",
                                               .modelID = "",
                                               .connected = true,
                                               .hasVideo = true}}};
    }

    MenuFixture menu;
};

TEST_F(MenuHooks, NothingRunsUntilShown)
{
    menu.model.setLinkedCount(1);
    // On a shown menu this fall from 1 to 0 starts linking; while hidden it must do nothing.
    menu.model.setLinkedCount(0);
    menu.services.time.advance(30s);
    EXPECT_EQ(attempts(), 0U);
    EXPECT_TRUE(menu.services.sessions.searches.empty());
}

TEST_F(MenuHooks, ShownWithNothingLinkedStartsLinking)
{
    plugInACaptureDevice();
    show();
    EXPECT_EQ(attempts(), 1U);
    EXPECT_EQ(menu.model.captureDevices().size(), 1U) << "no look for capture devices";
    EXPECT_EQ(menu.services.links.cancels, 0);
}

TEST_F(MenuHooks, ShownWithAScreenLinkedOnlyLooksForDevices)
{
    menu.model.setLinkedCount(1);
    plugInACaptureDevice();
    show();
    EXPECT_EQ(attempts(), 0U);
    EXPECT_EQ(menu.model.captureDevices().size(), 1U);
}

TEST_F(MenuHooks, LosingEveryLinkWhileShownStartsAFreshAttempt)
{
    show();
    ASSERT_EQ(attempts(), 1U);

    // From 0 to 2: gaining links neither cancels the attempt under way nor starts another.
    menu.model.setLinkedCount(2);
    EXPECT_EQ(menu.services.links.cancels, 0) << "a rise to 2 touched linking";
    EXPECT_EQ(attempts(), 1U) << "a rise to 2 touched linking";
    menu.model.setLinkedCount(0);
    EXPECT_EQ(menu.services.links.cancels, 1) << "the first attempt goes on";
    EXPECT_EQ(attempts(), 2U);

    menu.model.setLinkedCount(1);
    EXPECT_EQ(attempts(), 2U);
    menu.model.setLinkedCount(1);
    menu.model.setStatus("Not sending"); // other changes leave linking alone
    EXPECT_EQ(attempts(), 2U);
}

TEST_F(MenuHooks, TheFirstValueWhenShownIsNotAChange)
{
    menu.model.setLinkedCount(2);
    menu.fit();
    // Shown without running posted work, so the fall to 0 below has to start linking directly,
    // inside setLinkedCount.
    menu.view.show();
    EXPECT_EQ(attempts(), 0U);
    menu.model.setLinkedCount(0); // measured from the value at showing
    EXPECT_EQ(attempts(), 1U);
    menu.model.setLinkedCount(2);
    menu.view.hide();
    menu.model.cancelLinking();
    menu.model.setLinkedCount(0); // while hidden: nothing
    EXPECT_EQ(attempts(), 1U);
    show(); // shown again with nothing linked
    EXPECT_EQ(attempts(), 2U);
    menu.model.setLinkedCount(0);
    EXPECT_EQ(attempts(), 2U) << "the same count again restarted linking";
}

TEST_F(MenuHooks, SearchesForAWaitingCarOnlyWhileShown)
{
    menu.model.setLinkedCount(1);
    menu.services.time.advance(10s);
    EXPECT_TRUE(menu.services.sessions.searches.empty());

    show();
    EXPECT_EQ(menu.services.sessions.searches.size(), 1U);
    // One search comes with the showing and one more within 4 seconds. The 30 hidden seconds add
    // none, and the second showing brings the same pair again, from 2 to 4.
    menu.services.time.advance(4s);
    EXPECT_EQ(menu.services.sessions.searches.size(), 2U);

    menu.view.hide();
    menu.services.time.advance(30s);
    EXPECT_EQ(menu.services.sessions.searches.size(), 2U) << "the search outlived the menu";

    show();
    menu.services.time.advance(4s);
    EXPECT_EQ(menu.services.sessions.searches.size(), 4U);
}

TEST_F(MenuHooks, AFoundScreenTakesTheMenu)
{
    menu.model.setLinkedCount(1);
    // Set before the showing, so the first search already finds the room with no time advanced.
    menu.services.sessions.waiting = rendezvous::WaitingScreen{.room = "XYZ789", .secret = {}};
    show();
    EXPECT_EQ(menu.model.waitingRoom(), "XYZ789");
    EXPECT_NE(menu.button(QStringLiteral("Start Display")), nullptr);
    EXPECT_TRUE(menu.button(QStringLiteral("Start Display"))->isEnabled());
}

} // namespace
