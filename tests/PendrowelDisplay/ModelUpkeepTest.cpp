// Upkeep through the model, in virtual time: a "start" note starts a session, the launch's link
// refresh and the phone's removal reach the published fields, a failed pass reaches the log, the
// standby display gives way to a session on the extra display, and the menu's search. Upkeep's
// own rules are in UpkeepTest.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PendrowelDisplay/model/Model.h"
#include "TolvoStream/link/LinkedScreens.h"
#include "core/Detached.h"
#include "support/ModelFixture.h"

namespace {

using namespace std::chrono_literals;

const Bytes carSecret(32, 3);

class ModelUpkeep : public testing::Test
{
protected:
    ~ModelUpkeep() override { fixture.settle(model); }

    ModelUpkeep()
    {
        fixture.defaults->set(StoredSettings::setupDoneKey, true);
        fixture.displays.addDisplay({0, 0, 1440, 900}, true);
    }

    // One linked car screen and the channel key, before the model is made.
    void link()
    {
        LinkedScreens store(fixture.secrets, *fixture.defaults);
        ASSERT_TRUE(store.replace({{"car", carSecret}}, Bytes(32, 7), {{"car", "Family car"}}));
    }

    // The first pass runs at once, the next every 4 s after it.
    void make() { model = std::make_unique<Model>(fixture.services()); }

    void passes(int count) { fixture.time.advance(4s * (count - 1)); }

    static MacLink::Channel::Note note(std::string kind, std::string nonce)
    {
        return {.kind = std::move(kind), .nonce = std::move(nonce)};
    }

    ModelFixture fixture;
    std::unique_ptr<Model> model;
};

TEST_F(ModelUpkeep, ANoteHeardTwiceIsActedOnOnce)
{
    link();
    fixture.sessions.prepare = [](FakeSession &session) {
        session.startOutcome = FakeSession::Outcome::cancelled;
    };
    fixture.sessions.waiting = rendezvous::WaitingScreen{"ABC123", carSecret};
    fixture.links.notes = {note("start", "n1"), note("start", "n1")};
    make();
    passes(4); // listens on the 2nd and the 4th
    EXPECT_EQ(fixture.links.hearings, 2);
    EXPECT_EQ(fixture.sessions.searches.size(), 1U);
    EXPECT_EQ(fixture.sessions.made.size(), 1U);
    EXPECT_EQ(fixture.sessions.options.front().room, "ABC123");
    EXPECT_TRUE(fixture.sessions.options.front().requireProof);
    EXPECT_EQ(model->carLabel(), "Family car");
}

TEST_F(ModelUpkeep, TheLaunchsLinkRefreshTakesNamesAndTheRemoval)
{
    link();
    {
        LinkedScreens store(fixture.secrets, *fixture.defaults);
        store.replace({{"car", carSecret}, {"van", Bytes(32, 4)}}, Bytes(32, 7), {});
    }
    fixture.links.names =
        MacLinker::HeardNames{.names = {{"car", "Blue car"}}, .screens = std::nullopt};
    make();
    EXPECT_EQ(model->linkedCount(), 2) << "names without a list keep every screen";
    EXPECT_EQ(LinkedScreens(fixture.secrets, *fixture.defaults).names(),
              (MacLink::Names{{"car", "Blue car"}}));
    fixture.settle(model);

    fixture.links.names->screens = std::vector<std::string>{"van"};
    fixture.links.phoneStatus = MacLinker::Status{.removed = true};
    make();
    EXPECT_EQ(model->linkedCount(), 0);
    EXPECT_TRUE(model->removed());
    EXPECT_EQ(model->linkStatus(), "");
    EXPECT_FALSE(model->canHear());
}

TEST_F(ModelUpkeep, TheStandbyDisplayGivesWayToASessionOnTheExtraDisplay)
{
    link();
    fixture.defaults->set(StoredSettings::stayReadyKey, true);
    fixture.laptop.onMains = true;
    make();
    EXPECT_EQ(fixture.displays.onlineDisplays().size(), 2U) << "no standby display while ready";

    model->start("ABC123", false);
    EXPECT_EQ(fixture.displays.onlineDisplays().size(), 1U);
    fixture.time.advance(8s);
    EXPECT_EQ(fixture.displays.onlineDisplays().size(), 1U) << "a pass during the session";

    model->stop("Not sending");
    EXPECT_EQ(fixture.displays.onlineDisplays().size(), 2U) << "not taken back before the stop";
}

// A pass that throws ends only itself: it is logged, and the next pass comes 4 s later and acts.
TEST_F(ModelUpkeep, APassThatThrowsEndsOnlyItself)
{
    link();
    fixture.links.hearFailure = "the mailbox broke";
    make();
    passes(2);
    ASSERT_EQ(fixture.links.hearings, 1);
    const std::vector<std::string> logged = fixture.loggedMessages();
    EXPECT_NE(std::find(logged.begin(), logged.end(), "upkeep: a pass failed: the mailbox broke"),
              logged.end());

    fixture.links.hearFailure.reset();
    fixture.links.notes = {note("unlink", "n1")};
    fixture.time.advance(8s);
    EXPECT_EQ(fixture.links.hearings, 2);
    EXPECT_TRUE(model->removed());
}

TEST_F(ModelUpkeep, TheMenusSearchRunsUntilItsTokenIsCancelled)
{
    link();
    make();
    fixture.sessions.waiting = rendezvous::WaitingScreen{"ABC123", carSecret};
    CancelToken shown;
    detach(model->watchForCar(shown), "the test's search");
    EXPECT_EQ(model->waitingRoom(), "ABC123");
    EXPECT_EQ(model->carLabel(), "Family car");

    fixture.sessions.waiting.reset();
    fixture.time.advance(4s);
    EXPECT_EQ(model->waitingRoom(), std::nullopt);

    shown.cancel();
    const std::size_t searched = fixture.sessions.searches.size();
    fixture.sessions.waiting = rendezvous::WaitingScreen{"ABC123", carSecret};
    fixture.time.advance(20s);
    EXPECT_EQ(fixture.sessions.searches.size(), searched) << "searched after the menu closed";
    EXPECT_EQ(model->waitingRoom(), std::nullopt);
}

} // namespace
