// The upkeep passes the launch task runs every 4 s, in virtual time: the phone's notes and their
// nonces, when the phone is heard over power, lid and the pass's parity, the standby display and
// the lid switch hold, the search a "start" note begins, and the link refresh.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "PendrowelDisplay/Model.h"
#include "TolvoStream/LinkedScreens.h"
#include "core/Detached.h"
#include "support/CaseName.h"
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

    bool lidHeld() const
    {
        for (const auto &hold : fixture.system.holds) {
            if (hold->kind == "lid switch block" && !hold->dropped) {
                EXPECT_EQ(hold->why, "Listening for the iPhone to start Display");
                return true;
            }
        }
        return false;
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

TEST_F(ModelUpkeep, RemembersTheLastFiftyNonces)
{
    link();
    for (int index = 0; index <= 50; ++index) {
        fixture.links.notes.push_back(note("names", "n" + std::to_string(index)));
    }
    make();
    passes(102);
    ASSERT_EQ(model->heardNonces.size(), 50U);
    EXPECT_FALSE(model->heardNonces.contains("n0")) << "the first nonce is not forgotten";
    EXPECT_TRUE(model->heardNonces.contains("n1"));
    EXPECT_TRUE(model->heardNonces.contains("n50"));
    EXPECT_TRUE(fixture.sessions.searches.empty()) << "a names note on the mailbox does nothing";
    EXPECT_EQ(model->status(), "Not sending");
    EXPECT_EQ(model->linkedCount(), 1);

    fixture.links.notes.push_back(note("unlink", "n0"));
    passes(3);
    EXPECT_EQ(model->linkedCount(), 0) << "a late copy of the forgotten note counts again";
    EXPECT_TRUE(model->removed());
}

struct ListeningCase
{
    std::string name;
    bool stayReady;
    bool onMains;
    bool lidClosed;
    int hearingsInFourPasses;
    bool standby; // and the lid switch hold
};

class ModelListening : public ModelUpkeep, public testing::WithParamInterface<ListeningCase>
{};

TEST_P(ModelListening, HearsThePhoneAsPowerLidAndParityAllow)
{
    const ListeningCase &given = GetParam();
    link();
    fixture.defaults->set(StoredSettings::stayReadyKey, given.stayReady);
    fixture.laptop.onMains = given.onMains;
    fixture.laptop.closed = given.lidClosed;
    make();
    passes(4);
    EXPECT_EQ(fixture.links.hearings, given.hearingsInFourPasses);
    EXPECT_EQ(model->standby != nullptr, given.standby);
    EXPECT_EQ(lidHeld(), given.standby);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    ModelListening,
    testing::Values(ListeningCase{"lidOpenOnBattery", false, false, false, 2, false},
                    ListeningCase{"lidOpenReadyOnMains", true, true, false, 2, true},
                    ListeningCase{"lidClosedReadyOnMains", true, true, true, 4, true},
                    ListeningCase{"lidClosedReadyOnBattery", true, false, true, 0, false},
                    ListeningCase{"lidClosedNotReadyOnMains", false, true, true, 0, false}),
    CaseName());

TEST_F(ModelUpkeep, UnpluggingEndsTheStandbyAndTheListening)
{
    link();
    fixture.defaults->set(StoredSettings::stayReadyKey, true);
    fixture.laptop.onMains = true;
    fixture.laptop.closed = true;
    make();
    passes(2);
    ASSERT_NE(model->standby, nullptr);
    ASSERT_TRUE(lidHeld());
    EXPECT_EQ(fixture.links.hearings, 2);

    fixture.laptop.onMains = false;
    fixture.time.advance(4s);
    EXPECT_EQ(model->standby, nullptr);
    EXPECT_FALSE(lidHeld());
    EXPECT_EQ(fixture.links.hearings, 2);
}

TEST_F(ModelUpkeep, NothingIsHeardWithoutAChannelKey)
{
    fixture.defaults->set(StoredSettings::stayReadyKey, true);
    fixture.laptop.onMains = true;
    fixture.laptop.closed = true;
    fixture.links.names = MacLinker::HeardNames{};
    make();
    passes(16);
    EXPECT_EQ(fixture.links.hearings, 0);
    EXPECT_EQ(model->standby, nullptr);
    EXPECT_FALSE(model->wantsStandby());
}

TEST_F(ModelUpkeep, AStartNoteWithNoScreenWaitingGivesUpAfterNinetySeconds)
{
    link();
    fixture.links.notes = {note("start", "n1")};
    make();
    passes(2);
    EXPECT_EQ(model->status(), "Your iPhone asked to start Display");
    fixture.time.advance(89s);
    EXPECT_EQ(model->status(), "Your iPhone asked to start Display");
    EXPECT_EQ(fixture.sessions.searches.size(), 30U);
    fixture.time.advance(1s);
    EXPECT_EQ(model->status(), "Your iPhone asked to start, but your car's screen was not waiting");
    EXPECT_EQ(fixture.links.said, std::vector<std::string>{"no-screen"});
    const std::vector<std::string> logged = fixture.loggedMessages();
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "the iPhone asked to start Display"), 1);
    EXPECT_EQ(std::count(logged.begin(),
                         logged.end(),
                         "the iPhone asked to start, but no paired screen was waiting"),
              1);
    fixture.time.advance(60s);
    EXPECT_EQ(fixture.links.said.size(), 1U);
}

TEST_F(ModelUpkeep, AStartNoteWhileASessionStartsSkipsItsTries)
{
    link();
    fixture.links.notes = {note("start", "n1")};
    make();
    passes(2);
    ASSERT_EQ(fixture.sessions.searches.size(), 1U);
    model->start("XYZ789", false); // the owner starts meanwhile
    fixture.time.advance(3s);
    EXPECT_EQ(fixture.sessions.searches.size(), 1U) << "a try searched while a session ran";
    EXPECT_EQ(model->status(), "Waiting for the first numbers");
    EXPECT_TRUE(fixture.links.said.empty());
    fixture.time.advance(120s);
    EXPECT_EQ(model->status(), "Waiting for the first numbers");
}

TEST_F(ModelUpkeep, TheLinkRefreshTakesNamesAndTheRemoval)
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
    EXPECT_EQ(LinkedScreens(fixture.secrets, *fixture.defaults).names(), (MacLink::Names{{"car", "Blue car"}}));

    fixture.links.names->screens = std::vector<std::string>{"van"};
    model->setLinkStatus("Linked");
    fixture.links.phoneStatus = MacLinker::Status{.removed = true};
    detach(model->checkLink(), "the test's link check");
    EXPECT_EQ(model->linkedCount(), 0);
    EXPECT_TRUE(model->removed());
    EXPECT_EQ(model->linkStatus(), "");
    EXPECT_FALSE(model->canHear());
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

// Answers about a link that was replaced while they were on their way are dropped: the old
// link's list of screens, its removal and its "unlink" note leave the new link alone.
TEST_F(ModelUpkeep, LateAnswersAboutAReplacedLinkLeaveTheNewOneAlone)
{
    const auto relink = [this](const std::string &screen, std::uint8_t channel) {
        ASSERT_TRUE(LinkedScreens(fixture.secrets, *fixture.defaults).replace({{screen, carSecret}}, Bytes(32, channel), {}));
    };
    const auto screens = [this] {
        return LinkedScreens(fixture.secrets, *fixture.defaults).ids();
    };
    link();
    fixture.links.holdAnswers = true;
    fixture.links.names =
        MacLinker::HeardNames{.names = {}, .screens = std::vector<std::string>{"car"}};
    fixture.links.phoneStatus = MacLinker::Status{.removed = true};
    make(); // the launch's link refresh asks for the names

    relink("van", 8);
    fixture.links.answerHeld();
    fixture.links.answerHeld(); // the status, should it be asked
    EXPECT_EQ(screens(), std::vector<std::string>{"van"}) << "the old list of screens was kept";
    EXPECT_FALSE(model->removed());

    fixture.links.names.reset();
    detach(model->checkLink(), "the test's link check");
    fixture.links.answerHeld(); // no names
    relink("bus", 9);
    fixture.links.answerHeld(); // the removal of the van's link
    EXPECT_EQ(screens(), std::vector<std::string>{"bus"}) << "the old link's removal counted";
    EXPECT_FALSE(model->removed());

    fixture.time.advance(4s); // the second pass listens
    ASSERT_EQ(fixture.links.hearings, 1);
    relink("tram", 10);
    fixture.links.notes = {note("unlink", "n1")};
    fixture.links.answerHeld();
    EXPECT_EQ(screens(), std::vector<std::string>{"tram"}) << "the old link's note counted";
    EXPECT_FALSE(model->removed());
    fixture.links.holdAnswers = false;
    fixture.links.answerHeld();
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

TEST_F(ModelUpkeep, AStandbyRemovalWhileStillOnlineKeepsIt)
{
    link();
    make();
    model->holdStandby();
    ASSERT_NE(model->standby, nullptr);
    const DisplayId id = model->standby->displayID();
    fixture.displays.reportRemoval(id);
    QCoreApplication::sendPostedEvents();
    EXPECT_NE(model->standby, nullptr);

    fixture.displays.removeFromOutside(id);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(model->standby, nullptr);
}

} // namespace
