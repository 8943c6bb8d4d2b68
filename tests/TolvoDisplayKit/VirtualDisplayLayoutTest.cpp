/*
 * Checks how a virtual display changes the desktop layout: leaving mirror sets through
 * makeExtended() and moving aside through parkOutOfTheWay(). The tests arrange displays on a
 * simulated server, set a fault if the case has one, make the call and compare the server's
 * configuration log step by step. The log shows both the order of the steps and that nothing was
 * begun when there was nothing to do. Ids are known only at run time, so the tables write words
 * that are replaced before comparing.
 */
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "DisplayFixture.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

// Who mirrors whom before the test: our display, the main display and a projector.
enum class Mirror {
    none,
    oursWithMain,
    mainWithProjector,
    both, // ours with a second display of ours, and the user's pair
};

class LayoutFixture : public DisplayFixture
{
protected:
    // Must run before a test uses the members, which are empty until then. It mirrors directly on
    // the simulated server and leaves no entries in the configuration log, so the log later holds
    // only what makeExtended() did.
    void arrange(Mirror mirror)
    {
        display = make();
        // Left of the main display and not the main one itself, so it can stand for a monitor of
        // the user's.
        projector = sim.addDisplay({-1920, 0, 1920, 1080}, false, 0x4C2D);
        switch (mirror) {
        case Mirror::none:
            break;
        case Mirror::oursWithMain:
            sim.mirror(display->displayID(), mainDisplay);
            break;
        case Mirror::mainWithProjector:
            sim.mirror(mainDisplay, projector);
            break;
        case Mirror::both:
            standby = std::make_unique<VirtualDisplay>(platform(),
                                                       "Pendrowel Standby",
                                                       640,
                                                       400,
                                                       60.0,
                                                       900);
            sim.mirror(display->displayID(), standby->displayID());
            sim.mirror(mainDisplay, projector);
            break;
        }
    }

    std::unique_ptr<VirtualDisplay> display;
    // Stays null except in the case with both mirrors, so users of it must check first.
    std::unique_ptr<VirtualDisplay> standby;
    DisplayId projector = 0;
};

TEST_F(DisplayFixture, TheOnlyDisplayIsNotExtended)
{
    // A server of its own without a main display or any other monitor. Being unmirrored is not
    // enough to count as extended: there must be another display to extend.
    SimDisplayServer alone;
    const VirtualDisplay display({alone, time}, "Pendrowel Display", 1280, 732, 60.0, 1);
    EXPECT_FALSE(display.isExtended());
    EXPECT_FALSE(display.isMirrored());
}

struct ExtendCase
{
    std::string name;
    Mirror mirror;
    // What isExtended() says before the call, not after it.
    bool extended;
    std::function<void(SimDisplayServer::Faults &)> fault;
    std::vector<std::string> steps; // in the log, ids written as "ours" and "standby"
    // Whether makeExtended() must report a failure; the steps logged up to that point are checked
    // all the same.
    bool throws;
    // Whether the projector is still in a mirror set at the end. It is false as well where the
    // projector was never mirrored.
    bool userMirrorStays;
};

class MakeExtended : public LayoutFixture, public testing::WithParamInterface<ExtendCase>
{};

// makeExtended() un-mirrors only our own displays: a mirror the user made between two other
// monitors stays, although it keeps isExtended false.
TEST_P(MakeExtended, TakesOnlyOurDisplaysOutOfMirrorSets)
{
    const ExtendCase &c = GetParam();
    arrange(c.mirror);
    EXPECT_EQ(display->isExtended(), c.extended);
    // Set only after the arrangement, so a fault can hit makeExtended() but not the making of the
    // displays.
    c.fault(sim.faults);

    if (c.throws) {
        EXPECT_THROW(display->makeExtended(), VirtualDisplay::Failure);
    } else {
        EXPECT_NO_THROW(display->makeExtended());
        // isExtended() is left out here, since a mirror between the user's monitors may rightly
        // keep it false.
        EXPECT_FALSE(display->isMirrored());
    }

    std::vector<std::string> expected;
    // Taken by value because the words are replaced in the copy while the shared case stays as it
    // is.
    for (std::string step : c.steps) {
        // With an id of 7 for our display, "mirrorNone ours" becomes "mirrorNone 7". Without a
        // standby display its id is 0, which is never inserted because those cases do not use the
        // word. The 0u also keeps both pairs the same type, which the braced list needs.
        for (const auto &[word, id] : {std::pair{"ours", display->displayID()},
                                       std::pair{"standby", standby ? standby->displayID() : 0u}}) {
            if (const auto at = step.find(word); at != std::string::npos) {
                step.replace(at, std::string(word).size(), std::to_string(id));
            }
        }
        expected.push_back(step);
    }
    // An empty expectation means that no configuration may even be begun, as for a display that is
    // already extended.
    EXPECT_EQ(sim.configurationLog, expected);
    EXPECT_EQ(sim.isInMirrorSet(projector), c.userMirrorStays);
}

// When both pairs exist, our two displays leave their mirror within one begin and complete, and
// the user's pair does not appear in the log at all. A begin that fails ends the attempt with no
// further step.
INSTANTIATE_TEST_SUITE_P(
    VirtualDisplay,
    MakeExtended,
    testing::Values(ExtendCase{"AlreadyExtended", Mirror::none, true, noFault, {}, false, false},
                    ExtendCase{"OursMirrorsTheMainDisplay",
                               Mirror::oursWithMain,
                               false,
                               noFault,
                               {"begin", "mirrorNone ours", "complete"},
                               false,
                               false},
                    ExtendCase{"UserMirrorBetweenOtherMonitors",
                               Mirror::mainWithProjector,
                               false,
                               noFault,
                               {},
                               false,
                               true},
                    ExtendCase{"OursAndTheUsersMirror",
                               Mirror::both,
                               false,
                               noFault,
                               {"begin", "mirrorNone ours", "mirrorNone standby", "complete"},
                               false,
                               true},
                    ExtendCase{"NoConfiguration",
                               Mirror::oursWithMain,
                               false,
                               [](auto &faults) { faults.beginFails = true; },
                               {"begin failed"},
                               true,
                               false},
                    ExtendCase{"CompletionFails",
                               Mirror::oursWithMain,
                               false,
                               [](auto &faults) { faults.completeFails = true; },
                               {"begin", "mirrorNone ours", "complete"},
                               true,
                               false}),
    CaseName());

TEST_F(DisplayFixture, MakeExtendedFailsWithItsOwnText)
{
    const auto display = make();
    // Without a mirror there would be nothing to undo, no configuration would be completed and the
    // fault below would never be met.
    sim.mirror(display->displayID(), mainDisplay);
    sim.faults.completeFails = true;
    try {
        display->makeExtended();
        FAIL() << "no failure";
    } catch (const VirtualDisplay::Failure &failure) {
        EXPECT_EQ(failure.kind(), VirtualDisplay::Failure::Kind::notExtended);
        EXPECT_STREQ(failure.what(), "the virtual display could not be made a separate desktop");
    }
}

struct ParkCase
{
    std::string name;
    // Fractions are allowed here; the position requested from the server is whole.
    RectF mainBounds;
    std::function<void(SimDisplayServer::Faults &)> fault;
    std::vector<std::string> steps; // the id of ours written as "ours"
    // False where the configuration fails. The call must then leave the bounds alone and not
    // throw, unlike makeExtended().
    bool moves;
};

class Park : public DisplayFixture, public testing::WithParamInterface<ParkCase>
{};

TEST_P(Park, PutsTheDisplayAboveTheMainOneTouchingItsTopRightCorner)
{
    const ParkCase &c = GetParam();
    SimDisplayServer server;
    // Added before ours, because the first display on an empty server becomes the main one and a
    // main display is not parked.
    server.addDisplay(c.mainBounds, true);
    VirtualDisplay display({server, time}, "Pendrowel Standby", 640, 400, 60.0, 900);
    c.fault(server.faults);
    // Taken after creation and before parking, for the cases in which nothing may move.
    const RectF before = server.bounds(display.displayID());

    display.parkOutOfTheWay();

    std::vector<std::string> expected;
    for (std::string step : c.steps) {
        if (const auto at = step.find("ours"); at != std::string::npos) {
            // 4 is the length of "ours".
            step.replace(at, 4, std::to_string(display.displayID()));
        }
        expected.push_back(step);
    }
    EXPECT_EQ(server.configurationLog, expected);
    const RectF after = server.bounds(display.displayID());
    if (c.moves) {
        // Our left edge meets the right edge of the main display: 0 + 1439.5 is cut to 1439.
        EXPECT_EQ(after.minX(), static_cast<std::int32_t>(c.mainBounds.maxX()));
        // The height is subtracted before the cut: 10.7 - 400 = -389.3 becomes -389, so the bottom
        // edge is at 11. Cutting 10.7 to 10 first would give -390.
        EXPECT_EQ(after.maxY(), static_cast<std::int32_t>(c.mainBounds.minY() - 400) + 400);
    } else {
        EXPECT_EQ(after, before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    VirtualDisplay,
    Park,
    testing::Values(ParkCase{"AboveTheMainDisplay",
                             {0, 0, 1440, 900},
                             noFault,
                             {"begin", "setOrigin ours 1440 -400", "complete"},
                             true},
                    // The main display's coordinates are cut toward zero.
                    ParkCase{"FractionalMainBounds",
                             {0, 10.7, 1439.5, 900},
                             noFault,
                             {"begin", "setOrigin ours 1439 -389", "complete"},
                             true},
                    ParkCase{"CompletionFailsAndIsCancelled",
                             {0, 0, 1440, 900},
                             [](auto &faults) { faults.completeFails = true; },
                             {"begin", "setOrigin ours 1440 -400", "complete", "cancel"},
                             false},
                    ParkCase{"NoConfiguration",
                             {0, 0, 1440, 900},
                             [](auto &faults) { faults.beginFails = true; },
                             {"begin failed"},
                             false}),
    CaseName());

TEST_F(DisplayFixture, TheMainDisplayIsNeverParked)
{
    SimDisplayServer server;
    VirtualDisplay display({server, time}, "Pendrowel Standby", 640, 400, 60.0, 900);
    // Joins without being made the main display, so ours keeps that role; the assertion below
    // makes sure of it before the call.
    server.addDisplay({640, 0, 1440, 900});
    ASSERT_EQ(server.mainDisplay(), display.displayID());

    display.parkOutOfTheWay();

    EXPECT_TRUE(server.configurationLog.empty());
}

} // namespace
