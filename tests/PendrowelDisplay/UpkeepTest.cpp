// Upkeep alone, its passes every 4 s in virtual time: the phone's notes and their nonces, when
// the phone is heard over power, lid and the pass's parity, the standby display and the lid
// switch hold, the search a "start" note begins, the link refresh, the menu's search for a
// waiting car screen, and waking.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PendrowelDisplay/model/StoredSettings.h"
#include "PendrowelDisplay/model/Upkeep.h"
#include "TolvoStream/link/LinkedScreens.h"
#include "core/Detached.h"
#include "support/CaseName.h"
#include "support/ModelFixture.h"

namespace {

using namespace std::chrono_literals;

// A waiting screen with this same secret is recognised as the linked "car", which is how the tests
// get the label "Family car".
const Bytes linkedCarSecret(32, 3);

// Finishes as soon as it is awaited. The co_return makes it a coroutine, which the owner's
// callback needs in order to return a task.
QCoro::Task<> lookedForUpdate()
{
    co_return;
}

// What upkeep showed through the model, as the model keeps it.
struct UpkeepShown
{
    // The first three are inputs that tests set to play the owner's state. The rest record what
    // upkeep did through the callbacks.
    bool running = false;
    bool busy = false;
    bool updating = false;
    int updateLooks = 0;
    int screensChanges = 0;
    int removals = 0;
    std::string status = "Not sending";
    std::optional<std::string> carLabel;
    std::optional<std::string> waitingRoom;
    std::vector<std::string> starts; // rooms
    std::vector<std::string> told;
    std::vector<std::string> logged;
};

class UpkeepTest : public testing::Test
{
protected:
    // One ordinary display is present from the start, so a count of two online displays means the
    // standby display exists.
    UpkeepTest() { fixture.displays.addDisplay({0, 0, 1440, 900}, true); }

    // Held answers are released and ten virtual minutes pass, well beyond the 90 s a start search
    // lasts, so that suspended work can finish while upkeep still exists. Only then is upkeep
    // destroyed, and what remains posted runs before the fixture goes.
    ~UpkeepTest() override
    {
        fixture.links.holdAnswers = false;
        fixture.links.answerHeld();
        fixture.time.advance(10min);
        upkeep.reset();
        fixture.time.runPosted();
    }

    // One linked car screen and the channel key.
    void link()
    {
        ASSERT_TRUE(
            linked.replace({{"car", linkedCarSecret}}, Bytes(32, 7), {{"car", "Family car"}}));
    }

    // The link refresh, then the first pass at once and the next every 4 s after it.
    void make()
    {
        // Made before upkeep, which is given a reference to it. Tests set links, defaults and
        // power before make(), because the first pass happens inside it.
        stored = std::make_unique<StoredSettings>(*fixture.defaults, false);
        upkeep = std::make_unique<Upkeep>(services, *stored, linked, owner());
        detach(upkeep->run(), "the test's upkeep");
    }

    // Counts the pass that has already run, so passes(4) after make() advances 12 s. Called later,
    // it runs one pass fewer than its argument: passes(5) then advances 16 s for four new passes.
    void passes(int count) { fixture.time.advance(4s * (count - 1)); }

    static MacLink::Channel::Note note(std::string kind, std::string nonce)
    {
        return {.kind = std::move(kind), .nonce = std::move(nonce)};
    }

    bool standby() const { return upkeep->standby().display() != nullptr; }

    // Dropped holds stay in the list, so one counts only while it is not dropped. The reason given
    // to the system is checked on the way.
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

    // Built from lambdas that capture the fixture, so the fixture must outlive upkeep. canHear and
    // linkedCount read the real `linked` store, which means that a test that never calls link()
    // has no channel to listen on.
    Upkeep::Owner owner()
    {
        return {
            .running = [this] { return shown.running; },
            .busy = [this] { return shown.busy; },
            .updating = [this] { return shown.updating; },
            .canHear = [this] { return linked.channel().has_value(); },
            .linkedCount = [this] { return static_cast<int>(linked.ids().size()); },
            .checkForUpdateWhenDue =
                [this] {
                    ++shown.updateLooks;
                    return lookedForUpdate();
                },
            .screensChanged = [this] { ++shown.screensChanges; },
            .removedByPhone =
                [this] {
                    ++shown.removals;
                    // Removes the links for real, so tests can see from linked.ids() whether a
                    // removal reached them.
                    linked.removeAll();
                },
            .setStatus = [this](std::string status) { shown.status = std::move(status); },
            .setCarLabel =
                [this](std::optional<std::string> label) { shown.carLabel = std::move(label); },
            .setWaitingRoom =
                [this](std::optional<std::string> room) { shown.waitingRoom = std::move(room); },
            .start = [this](const std::string &room) { shown.starts.push_back(room); },
            .tell = [this](std::string kind) { shown.told.push_back(std::move(kind)); },
            .words =
                [](const std::exception_ptr &error) {
                    // An exception_ptr gives no access to its exception, so it is thrown again and
                    // caught by reference to read the text.
                    try {
                        std::rethrow_exception(error);
                    } catch (const std::exception &failure) {
                        return std::string(failure.what());
                    }
                },
            .log = [this](std::string_view line) { shown.logged.emplace_back(line); },
        };
    }

    // The order of these members matters: services and the linked screens are built from the
    // fixture, and upkeep, which uses all of them, is declared last and so destroyed first.
    ModelFixture fixture;
    ModelServices services = fixture.services();
    LinkedScreens linked{fixture.secrets, *fixture.defaults};
    UpkeepShown shown;
    std::unique_ptr<StoredSettings> stored;
    std::unique_ptr<Upkeep> upkeep;
};

TEST_F(UpkeepTest, ANoteHeardTwiceIsActedOnOnce)
{
    link();
    fixture.sessions.waiting = rendezvous::WaitingScreen{"ABC123", linkedCarSecret};
    // Two copies with one nonce, as when the same note is delivered again. The mailbox gives one
    // note per hearing, so the second copy is heard on the fourth pass and must start nothing.
    fixture.links.notes = {note("start", "n1"), note("start", "n1")};
    make();
    passes(4); // listens on the 2nd and the 4th
    EXPECT_EQ(fixture.links.hearings, 2);
    EXPECT_EQ(fixture.sessions.searches.size(), 1U);
    EXPECT_EQ(shown.starts, std::vector<std::string>{"ABC123"});
    EXPECT_EQ(shown.carLabel, "Family car");
}

TEST_F(UpkeepTest, RemembersTheLastFiftyNonces)
{
    link();
    // Fifty-one notes, n0 to n50, are one more than is remembered, so hearing n50 pushes out n0
    // and leaves n1 to n50.
    for (int index = 0; index <= 50; ++index) {
        fixture.links.notes.push_back(note("names", "n" + std::to_string(index)));
    }
    make();
    // With the lid open every second pass listens, so 102 passes hear all 51 notes.
    passes(102);
    EXPECT_TRUE(fixture.sessions.searches.empty()) << "a names note on the mailbox does nothing";
    EXPECT_EQ(shown.status, "Not sending");
    EXPECT_EQ(shown.removals, 0);

    // The oldest and the newest nonce still remembered, now on notes that would remove the link if
    // they counted. Four more passes hear both.
    fixture.links.notes = {note("unlink", "n1"), note("unlink", "n50")};
    passes(5);
    EXPECT_EQ(shown.removals, 0) << "a remembered nonce counted again";

    // n0 is the one forgotten, so its nonce counts as new. Two more passes include one that
    // listens.
    fixture.links.notes.push_back(note("unlink", "n0"));
    passes(3);
    EXPECT_EQ(shown.removals, 1) << "a late copy of the forgotten note counts again";
}

struct ListeningCase
{
    std::string name;
    bool stayReady;
    bool onMains;
    bool lidClosed;
    // Four means that every pass listens, two that every second one does, and zero that none does.
    int hearingsInFourPasses;
    bool standby; // and the lid switch hold
};

class UpkeepListening : public UpkeepTest, public testing::WithParamInterface<ListeningCase>
{};

TEST_P(UpkeepListening, HearsThePhoneAsPowerLidAndParityAllow)
{
    const ListeningCase &given = GetParam();
    link();
    // Written before make(), so that the very first pass already sees the setting and the power
    // state.
    fixture.defaults->set(StoredSettings::stayReadyKey, given.stayReady);
    fixture.laptop.onMains = given.onMains;
    fixture.laptop.closed = given.lidClosed;
    make();
    passes(4);
    EXPECT_EQ(fixture.links.hearings, given.hearingsInFourPasses);
    EXPECT_EQ(standby(), given.standby);
    // The wish for a standby display, the display itself and the lid hold must agree. A hold
    // without the display, or the reverse, would fail here.
    EXPECT_EQ(upkeep->wantsStandby(), given.standby);
    EXPECT_EQ(lidHeld(), given.standby);
}

// The standby display needs both stay ready and mains power, whatever the lid does. An open lid
// gives two hearings in four passes. A closed one gives four when the standby is held and none
// otherwise.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    UpkeepListening,
    testing::Values(ListeningCase{"lidOpenOnBattery", false, false, false, 2, false},
                    ListeningCase{"lidOpenReadyOnMains", true, true, false, 2, true},
                    ListeningCase{"lidClosedReadyOnMains", true, true, true, 4, true},
                    ListeningCase{"lidClosedReadyOnBattery", true, false, true, 0, false},
                    ListeningCase{"lidClosedNotReadyOnMains", false, true, true, 0, false}),
    CaseName());

TEST_F(UpkeepTest, UnpluggingEndsTheStandbyAndTheListening)
{
    link();
    fixture.defaults->set(StoredSettings::stayReadyKey, true);
    fixture.laptop.onMains = true;
    fixture.laptop.closed = true;
    make();
    passes(2);
    ASSERT_TRUE(standby());
    ASSERT_TRUE(lidHeld());
    // Both passes listened, because the lid is closed while the standby is held.
    EXPECT_EQ(fixture.links.hearings, 2);

    fixture.laptop.onMains = false;
    // One more pass is enough to notice the lost power: it drops the display and the hold, and it
    // does not listen.
    fixture.time.advance(4s);
    EXPECT_FALSE(standby());
    EXPECT_FALSE(lidHeld());
    EXPECT_EQ(fixture.links.hearings, 2);
}

TEST_F(UpkeepTest, NothingIsHeardWithoutAChannelKey)
{
    // Stay ready, mains power and a closed lid would make every pass listen, so the missing link
    // is the one thing that keeps it silent.
    fixture.defaults->set(StoredSettings::stayReadyKey, true);
    fixture.laptop.onMains = true;
    fixture.laptop.closed = true;
    fixture.links.names = MacLinker::HeardNames{};
    make();
    passes(16);
    EXPECT_EQ(fixture.links.hearings, 0);
    EXPECT_FALSE(standby());
    EXPECT_FALSE(upkeep->wantsStandby());
}

TEST_F(UpkeepTest, APassWaitsWhileASessionRunsOrStarts)
{
    link();
    make();
    passes(2);
    EXPECT_EQ(shown.updateLooks, 2) << "each idle pass looks for an update when due";
    EXPECT_EQ(fixture.links.hearings, 1);

    // Each flag is tried on its own, since either must be enough to stop the passes. The 16 s
    // cover four passes that would otherwise have looked for updates and listened.
    for (bool *state : {&shown.running, &shown.busy}) {
        *state = true;
        fixture.time.advance(16s);
        EXPECT_EQ(shown.updateLooks, 2);
        EXPECT_EQ(fixture.links.hearings, 1);
        *state = false;
    }
    // Two passes fit into 8 s. Both look for an update, taking the count from 2 to 4, and one of
    // them listens.
    fixture.time.advance(8s);
    EXPECT_EQ(fixture.links.hearings, 2) << "passes resume once idle";
    EXPECT_EQ(shown.updateLooks, 4);
}

TEST_F(UpkeepTest, NoUpdateLookWhenTheOwnerTurnedThemOff)
{
    fixture.defaults->set(StoredSettings::autoUpdateCheckKey, false);
    make();
    passes(3);
    EXPECT_EQ(shown.updateLooks, 0);
}

TEST_F(UpkeepTest, AStartNoteWithNoScreenWaitingGivesUpAfterNinetySeconds)
{
    link();
    fixture.links.notes = {note("start", "n1")};
    make();
    // The second pass hears the note, and the first search follows without delay.
    passes(2);
    EXPECT_EQ(shown.status, "Your iPhone asked to start Display");
    fixture.time.advance(89s);
    EXPECT_EQ(shown.status, "Your iPhone asked to start Display");
    // Searches come every 3 s, at 0, 3 and so on up to 87, which makes 30 within the first 89 s.
    EXPECT_EQ(fixture.sessions.searches.size(), 30U);
    // The 90th second ends the search: the status changes and the phone is told "no-screen".
    fixture.time.advance(1s);
    EXPECT_EQ(shown.status, "Your iPhone asked to start, but your car's screen was not waiting");
    EXPECT_EQ(shown.told, std::vector<std::string>{"no-screen"});
    EXPECT_EQ(
        std::count(shown.logged.begin(), shown.logged.end(), "the iPhone asked to start Display"),
        1);
    EXPECT_EQ(std::count(shown.logged.begin(),
                         shown.logged.end(),
                         "the iPhone asked to start, but no paired screen was waiting"),
              1);
    // A further minute shows that giving up is final: the phone is told once and no search starts
    // again.
    fixture.time.advance(60s);
    EXPECT_EQ(shown.told.size(), 1U);
    EXPECT_TRUE(shown.starts.empty());
}

TEST_F(UpkeepTest, AStartNoteWhileASessionStartsSkipsItsTries)
{
    link();
    fixture.links.notes = {note("start", "n1")};
    make();
    passes(2);
    ASSERT_EQ(fixture.sessions.searches.size(), 1U);
    // Set after the first search and before the second, which is due 3 s later.
    shown.busy = true; // the owner starts meanwhile
    fixture.time.advance(3s);
    EXPECT_EQ(fixture.sessions.searches.size(), 1U) << "a try searched while a session ran";
    // Well past the 90 s limit. Nobody is told "no-screen" and the status is left alone, because a
    // session that began meanwhile means the request did not fail.
    fixture.time.advance(120s);
    EXPECT_TRUE(shown.told.empty());
    EXPECT_EQ(shown.status, "Your iPhone asked to start Display");
}

TEST_F(UpkeepTest, TheLinkRefreshTakesNamesAndTheRemoval)
{
    ASSERT_TRUE(
        linked.replace({{"car", linkedCarSecret}, {"van", Bytes(32, 4)}}, Bytes(32, 7), {}));
    // An absent list of screens means that the phone said nothing about them, so none may be
    // removed. An empty list would be a different answer.
    fixture.links.names =
        MacLinker::HeardNames{.names = {{"car", "Blue car"}}, .screens = std::nullopt};
    make();
    EXPECT_EQ(linked.ids().size(), 2U) << "names without a list keep every screen";
    EXPECT_EQ(linked.names(), (MacLink::Names{{"car", "Blue car"}}));
    EXPECT_EQ(shown.screensChanges, 1);
    EXPECT_EQ(shown.removals, 0);

    fixture.links.names->screens = std::vector<std::string>{"van"};
    // The second refresh brings both a shorter list and the removal, so the screens change once
    // more and the owner is told of the removal once.
    fixture.links.phoneStatus = MacLinker::Status{.removed = true};
    detach(upkeep->checkLink(), "the test's link check");
    EXPECT_EQ(shown.screensChanges, 2);
    EXPECT_EQ(shown.removals, 1);
}

TEST_F(UpkeepTest, TheLinkRefreshWaitsWhileASessionRunsOrStarts)
{
    link();
    // The braces leave the optional list absent, not present and empty, so the names are taken
    // without removing the car.
    fixture.links.names = MacLinker::HeardNames{.names = {{"car", "Blue car"}}, .screens = {}};
    shown.busy = true;
    make();
    EXPECT_EQ(shown.screensChanges, 0);
    shown.busy = false;
    // The refresh skipped at launch is asked for directly once idle, and it then takes the names.
    detach(upkeep->checkLink(), "the test's link check");
    EXPECT_EQ(shown.screensChanges, 1);
}

// A pass that throws ends only itself: it is logged, and the next pass comes 4 s later and acts.
TEST_F(UpkeepTest, APassThatThrowsEndsOnlyItself)
{
    link();
    fixture.links.hearFailure = "the mailbox broke";
    make();
    // The second pass is the first that listens, so it is the one that throws.
    passes(2);
    ASSERT_EQ(fixture.links.hearings, 1);
    EXPECT_NE(std::find(shown.logged.begin(),
                        shown.logged.end(),
                        "upkeep: a pass failed: the mailbox broke"),
              shown.logged.end());

    fixture.links.hearFailure.reset();
    fixture.links.notes = {note("unlink", "n1")};
    // Covers the third and fourth passes. The fourth listens again and acts on the note, which
    // shows that the loop went on after the failure.
    fixture.time.advance(8s);
    EXPECT_EQ(fixture.links.hearings, 2);
    EXPECT_EQ(shown.removals, 1);
}

// Answers about a link that was replaced while they were on their way are dropped: the old
// link's list of screens, its removal and its "unlink" note leave the new link alone.
TEST_F(UpkeepTest, LateAnswersAboutAReplacedLinkLeaveTheNewOneAlone)
{
    // The secret stays the same while the screen and the channel key change, so upkeep has to
    // notice a replaced link without help from the secret.
    const auto relink = [this](const std::string &screen, std::uint8_t channel) {
        ASSERT_TRUE(linked.replace({{screen, linkedCarSecret}}, Bytes(32, channel), {}));
    };
    link();
    // Set before make(), so that the launch's question is still unanswered when the link is
    // replaced.
    fixture.links.holdAnswers = true;
    fixture.links.names =
        MacLinker::HeardNames{.names = {}, .screens = std::vector<std::string>{"car"}};
    fixture.links.phoneStatus = MacLinker::Status{.removed = true};
    make(); // the launch's link refresh asks for the names

    relink("van", 8);
    fixture.links.answerHeld();
    fixture.links.answerHeld(); // the status, should it be asked
    EXPECT_EQ(linked.ids(), std::vector<std::string>{"van"}) << "the old list of screens was kept";
    EXPECT_EQ(shown.removals, 0);

    fixture.links.names.reset();
    // The second check gets as far as its second question: the first answer brings no names, and
    // the link is replaced while the phone's status is awaited.
    detach(upkeep->checkLink(), "the test's link check");
    fixture.links.answerHeld(); // no names
    relink("bus", 9);
    fixture.links.answerHeld(); // the removal of the van's link
    EXPECT_EQ(linked.ids(), std::vector<std::string>{"bus"}) << "the old link's removal counted";
    EXPECT_EQ(shown.removals, 0);

    fixture.time.advance(4s); // the second pass listens
    ASSERT_EQ(fixture.links.hearings, 1);
    relink("tram", 10);
    // The listening began under the "bus" link, so whatever this answer brings belongs to that
    // link, and the "tram" link must survive it.
    fixture.links.notes = {note("unlink", "n1")};
    fixture.links.answerHeld();
    EXPECT_EQ(linked.ids(), std::vector<std::string>{"tram"}) << "the old link's note counted";
    EXPECT_EQ(shown.removals, 0);
}

TEST_F(UpkeepTest, TheMenusSearchRunsUntilItsTokenIsCancelled)
{
    link();
    make();
    fixture.sessions.waiting = rendezvous::WaitingScreen{"ABC123", linkedCarSecret};
    CancelToken shownMenu;
    // The first search runs at once, so the room and the label are set without advancing time.
    detach(upkeep->watchForCar(shownMenu), "the test's search");
    EXPECT_EQ(shown.waitingRoom, "ABC123");
    EXPECT_EQ(shown.carLabel, "Family car");

    fixture.sessions.waiting.reset();
    // The next search finds nothing, and the room shown before must be cleared so that the menu
    // does not offer a screen that has gone.
    fixture.time.advance(4s);
    EXPECT_EQ(shown.waitingRoom, std::nullopt);

    // A screen waits again, so a search made despite the busy owner would show up both in the
    // count and in the room.
    fixture.sessions.waiting = rendezvous::WaitingScreen{"ABC123", linkedCarSecret};
    shown.busy = true;
    const std::size_t searchedBefore = fixture.sessions.searches.size();
    fixture.time.advance(4s);
    EXPECT_EQ(fixture.sessions.searches.size(), searchedBefore) << "searched while a session ran";
    EXPECT_EQ(shown.waitingRoom, std::nullopt);
    shown.busy = false;

    // The owner is idle again and a screen is waiting, so the cancelled token alone must stop the
    // search over the next 20 s.
    shownMenu.cancel();
    const std::size_t searched = fixture.sessions.searches.size();
    fixture.time.advance(20s);
    EXPECT_EQ(fixture.sessions.searches.size(), searched) << "searched after the menu closed";
    EXPECT_EQ(shown.waitingRoom, std::nullopt);
}

TEST_F(UpkeepTest, KeepingTheStandbyDisplayTakesItOnlyWhenWanted)
{
    link();
    make();
    upkeep->keepStandby();
    EXPECT_FALSE(standby()) << "taken though stay ready is off";

    // Mains power is set as well, because stay ready alone does not make the display wanted.
    stored->setStayReady(true);
    fixture.laptop.onMains = true;
    upkeep->keepStandby();
    EXPECT_TRUE(standby());
    // Dropping works even though the display is still wanted. A later pass or keepStandby() may
    // take it again.
    upkeep->dropStandby();
    EXPECT_FALSE(standby());
}

TEST_F(UpkeepTest, WakingDropsTheStandbyDisplayOnlyWhenIdle)
{
    struct Case
    {
        // Waking must leave the display alone while a session runs or starts, and only the idle
        // case drops it.
        bool running;
        bool busy;
        bool dropped;
    };

    link();
    fixture.defaults->set(StoredSettings::stayReadyKey, true);
    fixture.laptop.onMains = true;
    make();
    for (const Case given :
         {Case{true, false, false}, Case{false, true, false}, Case{false, false, true}}) {
        // Asked for in every round so that each starts with the display present: the ordinary one
        // and the standby make two.
        upkeep->keepStandby();
        ASSERT_EQ(fixture.displays.onlineDisplays().size(), 2U);
        shown.running = given.running;
        shown.busy = given.busy;
        upkeep->woke();
        EXPECT_EQ(!standby(), given.dropped);
        EXPECT_EQ(fixture.displays.onlineDisplays().size(), given.dropped ? 1U : 2U);
    }
    // Each waking is logged, including the two that dropped nothing.
    EXPECT_EQ(
        shown.logged,
        (std::vector<std::string>{"the computer woke", "the computer woke", "the computer woke"}));
}

} // namespace
