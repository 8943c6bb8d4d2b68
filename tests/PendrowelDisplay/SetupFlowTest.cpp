// The Set-up window at work: its checks of the permissions while shown, in virtual time, the way
// set-up ends, and the buttons that lead to the system's permissions.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QTest>

#include <gtest/gtest.h>

#include "SetupFixture.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;

// How often the shown window asks the system again.
constexpr auto checkEvery = 1500ms;

// Activation reaches the window through the window system's events; only a safety net.
constexpr int safety = 10000;

// What the row shows, which can lag behind the system until the next check. `index` is 0 for
// screen recording and 1 for pointer control.
bool rowAllowed(const SetupView &view, int index)
{
    return permissionRow(view, index)->allowed();
}

// Follows one window through a first grant, a second grant, closing and showing again, all on the
// simulated clock. The permissions are changed behind the view's back, so a row can only follow
// through a check.
TEST(SetupChecks, AChangedPermissionShowsAfterOneCheckAndNotWhileHidden)
{
    SetupFixture fixture;
    fixture.setPermissions(false, false);
    fixture.makeModel();
    SetupView &view = fixture.show();
    ASSERT_FALSE(rowAllowed(view, 0));

    fixture.services.screenCapture.allowed = true;
    // One millisecond before the check the row has to be unchanged, and the next millisecond
    // brings it. This pins the interval from both sides.
    fixture.services.time.advance(checkEvery - 1ms);
    EXPECT_FALSE(rowAllowed(view, 0)) << "checked before its time";
    fixture.services.time.advance(1ms);
    EXPECT_TRUE(rowAllowed(view, 0));
    EXPECT_FALSE(rowAllowed(view, 1));
    // With the screen allowed and the pointer not, set-up can be ended without touch. Once both
    // are allowed this button goes away and "Continue" takes over.
    EXPECT_TRUE(shownIn(view, button(view, QStringLiteral("Skip touch for now"))));

    fixture.services.pointerEvents.trusted = true;
    fixture.services.time.advance(checkEvery);
    EXPECT_TRUE(rowAllowed(view, 1));
    EXPECT_TRUE(button(view, QStringLiteral("Continue"))->isEnabled());
    EXPECT_EQ(step(view, 1)->accessibleName(), QStringLiteral("Allow access, done"));
    EXPECT_FALSE(shownIn(view, button(view, QStringLiteral("Skip touch for now"))));

    // Closing hides the window but keeps the view, so the rows can still be read below.
    fixture.model->close("setup");
    fixture.setPermissions(false, false);
    // Both permissions are withdrawn and ten intervals pass. A single check in that time would
    // turn the rows off.
    fixture.services.time.advance(10 * checkEvery);
    EXPECT_TRUE(rowAllowed(view, 0)) << "checked while hidden";
    EXPECT_TRUE(rowAllowed(view, 1));

    // Shown again, the checks resume from a full interval.
    fixture.show();
    // Showing the window does not check at once: the old answers stay for 1499 ms and change at
    // 1500 ms.
    fixture.services.time.advance(checkEvery - 1ms);
    EXPECT_TRUE(rowAllowed(view, 0));
    fixture.services.time.advance(1ms);
    EXPECT_FALSE(rowAllowed(view, 0));
    EXPECT_FALSE(rowAllowed(view, 1));
}

// The note and the rows take their answers at different times: the note on each update of the
// view, the rows only at a check.
TEST(SetupChecks, TheRestartNoteAsksTheSystemAfreshOnEveryModelChange)
{
    SetupFixture fixture;
    Model &model = fixture.makeModel();
    // Never shown, so no timed check can update the rows during the test.
    SetupView view(model);
    ASSERT_FALSE(shownIn(view, restartNote(view)));

    // Revoked in the system: the row still says allowed until a check, but the note shows as
    // soon as the view is brought up to date.
    fixture.services.screenCapture.allowed = false;
    // The count has nothing to do with permissions; it only makes the model report a change.
    model.setLinkedCount(1);
    EXPECT_TRUE(rowAllowed(view, 0));
    EXPECT_TRUE(shownIn(view, restartNote(view)));
}

// A state before set-up ends and what must be stored after it. An empty optional means that touch
// was never stored, which is not the same as stored off.
struct FinishCase
{
    std::string name;
    bool pointer;
    std::optional<bool> storedTouch;
    std::optional<bool> touchAfter; // stored afterwards
    // What the model answers, which is false when nothing is stored.
    bool acceptTouchAfter;
};

class SetupFinish : public testing::TestWithParam<FinishCase>
{};

// Ending set-up turns touch on only if pointer control is allowed and the owner has never chosen.
// A stored choice is kept either way.
TEST_P(SetupFinish, StoresSetupDoneAndTurnsTouchOnOnlyWhenNeverStored)
{
    const FinishCase &c = GetParam();
    SetupFixture fixture;
    fixture.setPermissions(true, c.pointer);
    // Stored before the model is made, so the model starts out with the owner's earlier choice.
    if (c.storedTouch) {
        fixture.services.defaults->set(StoredSettings::touchKey, *c.storedTouch);
    }
    Model &model = fixture.makeModel();
    SetupView &view = fixture.show();

    // The button that ends set-up in this state.
    QAbstractButton *end =
        button(view, c.pointer ? QStringLiteral("Continue") : QStringLiteral("Skip touch for now"));
    // A disabled button would ignore the click, and the checks below would then fail for a
    // misleading reason.
    ASSERT_TRUE(end->isEnabled());
    QTest::mouseClick(end, Qt::LeftButton);

    EXPECT_EQ(fixture.services.defaults->get<bool>(StoredSettings::setupDoneKey), true);
    // Compares optionals, so in "NotAllowedNeverStored" the key has to be absent; a stored false
    // would fail.
    EXPECT_EQ(fixture.services.defaults->get<bool>(StoredSettings::touchKey), c.touchAfter);
    EXPECT_EQ(model.acceptTouch(), c.acceptTouchAfter);
    EXPECT_FALSE(fixture.window()->isVisible());
}

// Pointer control allowed or not, against touch never stored, on and off. Only
// "AllowedNeverStored" changes what is stored for touch, from nothing to true.
INSTANTIATE_TEST_SUITE_P(
    PointerAndTouch,
    SetupFinish,
    testing::Values(FinishCase{"AllowedNeverStored", true, std::nullopt, true, true},
                    FinishCase{"AllowedStoredOn", true, true, true, true},
                    FinishCase{"AllowedStoredOff", true, false, false, false},
                    FinishCase{"NotAllowedNeverStored", false, std::nullopt, std::nullopt, false},
                    FinishCase{"NotAllowedStoredOn", false, true, true, true},
                    FinishCase{"NotAllowedStoredOff", false, false, false, false}),
    CaseName());

// Closing the window is not the same as finishing set-up, even though both hide it.
TEST(SetupEnd, TheWindowsOwnCloseButtonStoresNothing)
{
    SetupFixture fixture;
    fixture.makeModel();
    fixture.show();
    fixture.window()->close();
    EXPECT_FALSE(fixture.window()->isVisible());
    // Asks whether the keys exist at all, because a stored false for touch would count as the
    // owner's choice when set-up is later finished.
    EXPECT_FALSE(fixture.services.defaults->has(StoredSettings::setupDoneKey));
    EXPECT_FALSE(fixture.services.defaults->has(StoredSettings::touchKey));
}

struct ReturnCase
{
    std::string name;
    bool screen;
    bool pointer;
    bool ends;
};

class SetupReturn : public testing::TestWithParam<ReturnCase>
{};

// Return may stand for "Continue" and for nothing else. In "ScreenOnly" the button to skip touch
// is on offer and would end set-up, yet Return has to leave the window open.
TEST_P(SetupReturn, EndsSetUpOnlyWhileContinueIsEnabled)
{
    const ReturnCase &c = GetParam();
    SetupFixture fixture;
    fixture.setPermissions(c.screen, c.pointer);
    fixture.makeModel();
    SetupView &view = fixture.show();
    QWidget *window = fixture.window();
    // The key is sent only once the window is active. The wait returns as soon as that happens, so
    // the limit costs time only on failure.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, safety));
    // Wherever the focus is.
    button(view, QStringLiteral("Skip touch for now"))->setFocus();

    QTest::keyClick(window, Qt::Key_Return);
    // The stored key and the window are checked together: either set-up was ended and the window
    // hidden, or neither happened.
    EXPECT_EQ(fixture.services.defaults->has(StoredSettings::setupDoneKey), c.ends);
    EXPECT_EQ(window->isVisible(), !c.ends);
}

// All four combinations of the two permissions; only with both is "Continue" enabled.
INSTANTIATE_TEST_SUITE_P(Permissions,
                         SetupReturn,
                         testing::Values(ReturnCase{"Both", true, true, true},
                                         ReturnCase{"ScreenOnly", true, false, false},
                                         ReturnCase{"PointerOnly", false, true, false},
                                         ReturnCase{"Neither", false, false, false}),
                         CaseName());

TEST(SetupOpenSettings, ScreenRecordingRequestsAccessThenOpensItsSettingsPage)
{
    SetupFixture fixture;
    fixture.setPermissions(false, false);
    fixture.makeModel();
    SetupView &view = fixture.show();
    // What had been opened at the moment access was requested. It is also empty if no request
    // comes, so the test counts the requests as well.
    std::vector<std::string> openedBeforeRequest;
    fixture.services.screenCapture.onRequest = [&fixture, &openedBeforeRequest] {
        openedBeforeRequest = fixture.services.desktop.opened;
        fixture.services.screenCapture.allowed = true; // the owner allows it at once
    };

    QTest::mouseClick(button(*permissionRow(view, 0), QStringLiteral("Open Settings")),
                      Qt::LeftButton);
    EXPECT_EQ(fixture.services.screenCapture.requests, 1);
    EXPECT_TRUE(openedBeforeRequest.empty()) << "opened before requesting";
    EXPECT_EQ(fixture.services.desktop.opened,
              std::vector<std::string>{*fixture.services.screenCapture.page});
    EXPECT_EQ(fixture.services.pointerEvents.trustAsked, 0);
    // The permission was granted during the request, but no time has passed, so no check has run.
    EXPECT_FALSE(rowAllowed(view, 0)) << "only a check changes the state";

    // Where no setting governs the permission, there is nothing to open.
    fixture.services.screenCapture.page.reset();
    QTest::mouseClick(button(*permissionRow(view, 0), QStringLiteral("Open Settings")),
                      Qt::LeftButton);
    // Access is still requested a second time, while the number of opened pages stays at one.
    EXPECT_EQ(fixture.services.screenCapture.requests, 2);
    EXPECT_EQ(fixture.services.desktop.opened.size(), 1U);
}

// The button in the pointer row must ask for trust only, without requesting screen recording or
// opening a page.
TEST(SetupOpenSettings, PointerControlAsksForTrust)
{
    SetupFixture fixture;
    fixture.setPermissions(false, false);
    fixture.makeModel();
    SetupView &view = fixture.show();
    // Granted after the view has read its state, so the row would turn on if the click itself read
    // the permission again.
    fixture.services.pointerEvents.trusted = true;

    QTest::mouseClick(button(*permissionRow(view, 1), QStringLiteral("Open Settings")),
                      Qt::LeftButton);
    EXPECT_EQ(fixture.services.pointerEvents.trustAsked, 1);
    EXPECT_EQ(fixture.services.screenCapture.requests, 0);
    EXPECT_TRUE(fixture.services.desktop.opened.empty());
    EXPECT_FALSE(rowAllowed(view, 1)) << "only a check changes the state";
}

TEST(SetupTerms, TheLinkOpensTheServicesTermsPage)
{
    SetupFixture fixture;
    // The view works without a window here, as nothing in this test depends on its being shown.
    SetupView view(fixture.makeModel());
    QLabel *terms = nullptr;
    for (QLabel *label : view.findChildren<QLabel *>()) {
        if (label->text().contains(QStringLiteral("Terms of Use"))) {
            terms = label;
        }
    }
    // Without the label there is nothing to read or to activate, so the test stops here.
    ASSERT_NE(terms, nullptr);
    EXPECT_TRUE(terms->text().startsWith(
        QStringLiteral("For use while parked. Using Pendrowel Display means you accept the ")));
    EXPECT_TRUE(terms->text().contains(QStringLiteral("href=\"https://pendrowel.example/terms\"")));

    // The signal carries a different address from the one in the label. The terms page has to open
    // all the same, which shows that the view uses its own address and not the one handed over by
    // the link.
    Q_EMIT terms->linkActivated(QStringLiteral("https://elsewhere.example/"));
    EXPECT_EQ(fixture.services.desktop.opened,
              std::vector<std::string>{"https://pendrowel.example/terms"});
}

} // namespace
