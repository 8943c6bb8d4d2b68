/*
 * Exercises the Display tab: the source button with its drop-down list, the notes that follow the
 * source, the sound row, scrolling, the switches and the picture cards. Devices are plugged into
 * the fixture and reach the model when it looks for them, either by a direct call or when the
 * fixture's clock passes the view's refresh period. Tests then change the model or click, and
 * compare the model, the view's state and what is drawn. Clicks are sent only after the view is
 * shown, and a click meant to reach an open list goes through the window rather than a widget.
 */
#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include "PendrowelDisplay/kit/Switch.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/views/PictureCard.h"
#include "PendrowelDisplay/views/SettingsPage.h"
#include "PendrowelDisplay/views/SettingsPieces.h"
#include "PendrowelDisplay/views/SourceButton.h"
#include "SettingsFixture.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

// The source notes and sound notes come in pairs, one for the extra display and one for a capture
// device. SourceCases expects both from the same pair.
const std::string displaySourceNote =
    "The extra display for your computer. To send a games console or a camera instead, plug in an "
    "HDMI capture adapter and choose it here.";
const std::string deviceSourceNote =
    "Sends this device's picture in place of the extra display, and its sound when Sound in the "
    "car is on. Your computer's own camera is never used. Starts with the next session.";
const std::string displaySoundNote =
    "Plays what your computer plays through the car's speakers, and keeps the computer quiet, "
    "while Display runs. Starts with the next session.";
const std::string deviceSoundNote =
    "Plays the capture device's sound through the car's speakers. Starts with the next session.";

class DisplayTabTest : public SettingsTest
{
protected:
    // Plugged in, and seen by the model as the window's look would see them.
    void plugAndLook(const std::vector<std::pair<std::string, std::string>> &devices)
    {
        plug(devices);
        // Plugging alone changes what the fixture offers; this call makes the model take notice at
        // once, without waiting for the view's next refresh.
        model->lookForDevices();
    }

    // Valid only after makeView, since the found child is dereferenced without a check.
    SourceButton &sourceButton() { return *view->findChild<SourceButton *>(); }

    // Also used after the list has closed, so the list has to stay a child of the view while it is
    // hidden.
    SourceList &sourceList() { return *view->findChild<SourceList *>(); }

    // The list's rows: names, and which one carries the checkmark.
    std::vector<std::string> listed()
    {
        std::vector<std::string> names;
        // isVisibleTo asks whether a row would show with its list, so rows the list keeps hidden
        // are left out. A checked row named Capture One is returned as "✓ Capture One".
        for (QAbstractButton *row : sourceList().findChildren<QAbstractButton *>()) {
            if (row->isVisibleTo(&sourceList())) {
                names.push_back((row->isChecked() ? "✓ " : "") + row->text().toStdString());
            }
        }
        return names;
    }

    // Presses and releases at a point of the source button, delivered as the window system
    // would: to the open list when there is one, which grabs the mouse.
    void clickOnButton()
    {
        const QPoint centre = sourceButton().mapTo(view.get(), sourceButton().rect().center());
        QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {}, centre);
    }

    void openList()
    {
        // Sent straight to the button, which is right only while the list is closed; with the list
        // open, clickOnButton gives the real delivery.
        QTest::mouseClick(&sourceButton(), Qt::LeftButton);
        // GoogleTest's ASSERT macros leave the function with a plain return, so this helper has to
        // stay void.
        ASSERT_TRUE(sourceList().isVisible());
        ASSERT_TRUE(view->state().choosingSource);
    }
};

struct SourceCase
{
    std::string name;
    // Empty for the extra display, otherwise a device's ID, which need not be among the devices
    // below.
    std::string sourceID;
    std::vector<std::pair<std::string, std::string>> devices;
    std::string button;
    // The rows in the order and form that listed() gives, with the mark on the chosen one.
    std::vector<std::string> list;
    // Whether the capture device's notes are expected in place of the extra display's.
    bool deviceNotes;
};

class SourceCases : public DisplayTabTest, public ::testing::WithParamInterface<SourceCase>
{};

TEST_P(SourceCases, ButtonListAndNotesFollowTheChosenSource)
{
    const SourceCase &c = GetParam();
    makeView();
    // The source is set before the devices are looked for, so a chosen ID is at first unknown to
    // the model and is matched, or not, by the look that follows.
    model->setSourceID(c.sourceID);
    plugAndLook(c.devices);
    view->show();
    EXPECT_EQ(sourceButton().text().toStdString(), c.button);
    // The accessible name stays the same whatever source the button's text shows.
    EXPECT_EQ(sourceButton().accessibleName(), QStringLiteral("Source"));
    EXPECT_TRUE(shows(c.deviceNotes ? deviceSourceNote : displaySourceNote));
    // The other note must be gone, so a tab that showed both would fail.
    EXPECT_FALSE(shows(c.deviceNotes ? displaySourceNote : deviceSourceNote));
    EXPECT_TRUE(shows(c.deviceNotes ? deviceSoundNote : displaySoundNote));
    openList();
    EXPECT_EQ(listed(), c.list);
    EXPECT_GE(sourceList().width(), 240);
    for (QAbstractButton *row : sourceList().findChildren<QAbstractButton *>()) {
        EXPECT_EQ(row->height(), 32);
    }
    // The checkmark is drawn on the chosen row only.
    for (QAbstractButton *row : sourceList().findChildren<QAbstractButton *>()) {
        const QImage shot = picture(*row);
        // Only a small area near the row's left edge is searched for the text colour. Comparing
        // with isChecked tests both ways: the mark is there on the chosen row and missing on the
        // others.
        EXPECT_EQ(showsColour(shot, QRectF(10, 10, 11, 12), Theme::text), row->isChecked())
            << row->text().toStdString();
    }
    view->hide();
}

// In the last two cases the chosen ID matches no plugged device. The choice is kept rather than
// falling back to the extra display: the button reads "Not connected", and a checked row with that
// text ends the list.
INSTANTIATE_TEST_SUITE_P(
    SourceAndDevices,
    SourceCases,
    ::testing::Values(
        SourceCase{"ExtraDisplayNoDevices", "", {}, "Extra display", {"✓ Extra display"}, false},
        SourceCase{"ExtraDisplayWithADevice",
                   "",
                   {{"cam", "Capture One"}},
                   "Extra display",
                   {"✓ Extra display", "Capture One"},
                   false},
        SourceCase{"DeviceChosenAndPresent",
                   "cam",
                   {{"cam", "Capture One"}},
                   "Capture One",
                   {"Extra display", "✓ Capture One"},
                   true},
        SourceCase{"SecondOfTwoDevices",
                   "two",
                   {{"one", "Capture One"}, {"two", "Capture Two"}},
                   "Capture Two",
                   {"Extra display", "Capture One", "✓ Capture Two"},
                   true},
        SourceCase{"DeviceChosenAndGone",
                   "gone",
                   {{"cam", "Capture One"}},
                   "Not connected",
                   {"Extra display", "Capture One", "✓ Not connected"},
                   true},
        SourceCase{"DeviceChosenNothingPlugged",
                   "gone",
                   {},
                   "Not connected",
                   {"Extra display", "✓ Not connected"},
                   true}),
    CaseName());

TEST_F(DisplayTabTest, ADevicePluggedInWhileTheListIsOpenJoinsIt)
{
    makeView();
    view->show();
    openList();
    // The model isn't told to look here. Moving the clock on by one refresh period must make the
    // view do it, and the open list must gain the row without closing.
    plug({{"cam", "Capture One"}});
    fixture.time.advance(SettingsView::refreshEvery);
    EXPECT_EQ(listed(), (std::vector<std::string>{"✓ Extra display", "Capture One"}));
    EXPECT_TRUE(sourceList().isVisible());
    view->hide();
}

// False runs with the fixture as it stands, true with a long-named device chosen as the source.
class PageEnd : public DisplayTabTest, public ::testing::WithParamInterface<bool>
{};

// Scrolled to its end, the page shows its last card whole with the content's 24 points of padding
// under it: with the preview's own texts, and with a chosen device's notes beside a wide source
// button, which push the last row out of the window.
TEST_P(PageEnd, ShowsTheLastCardWithItsPaddingUnderIt)
{
    if (GetParam()) {
        plug({{"cam", "Elgato Cam Link 4K with a very long name"}});
        // The model is built anew once the device is plugged in, and its source is set before
        // makeView, so the view is laid out with the long name from the start.
        model = std::make_unique<Model>(fixture.services());
        model->setSourceID("cam");
    }
    makeView();
    view->show();
    Switch *stayReady = button<Switch>(QStringLiteral("Stay ready with the lid closed"));
    // The card is two parents above the switch. The assertion below stops the test if that nesting
    // changes, before a wrong widget is measured.
    QWidget *lastCard = stayReady->parentWidget()->parentWidget();
    ASSERT_NE(qobject_cast<SettingsGroup *>(lastCard), nullptr);
    // Gives the y of the card's lower edge in the view. Layouts are settled first, as positions
    // read before that could be out of date.
    const auto bottomOf = [&] {
        settleLayouts();
        return lastCard->mapTo(view.get(), QPoint(0, lastCard->height())).y();
    };
    settleLayouts(); // as the event loop would before the owner turns the wheel
    // In Qt an angle of 120 is one notch of a common wheel, and a negative one scrolls towards the
    // end, so this is twenty notches down. The check below needs them to reach the end of the
    // page.
    for (int turn = 0; turn < 20; ++turn) {
        const QPointF inside(400, 300);
        QWheelEvent wheel(inside,
                          view->mapToGlobal(inside),
                          QPoint(),
                          QPoint(0, -120),
                          Qt::NoButton,
                          Qt::NoModifier,
                          Qt::NoScrollPhase,
                          false);
        // Where the wheel turns over a row; the rows pass wheels on to the page.
        QApplication::sendEvent(view->findChild<SettingsPage *>(), &wheel);
    }
    // In a view 600 high, the card's lower edge must be at 576 or above.
    EXPECT_LE(bottomOf(), view->height() - 24);
    view->hide();
}

INSTANTIATE_TEST_SUITE_P(DisplayTab,
                         PageEnd,
                         testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &param) {
                             // Names the two runs, which GoogleTest would otherwise number 0 and
                             // 1.
                             return param.param ? std::string("LongDeviceNotes")
                                                : std::string("PreviewTexts");
                         });

TEST_F(DisplayTabTest, ALongNameIsCutShortOnTheButton)
{
    makeView();
    // The name is 80 wide letters, yet the button's size hint may pass the widest label by no more
    // than 22.
    plugAndLook({{"cam", std::string(80, 'W')}});
    model->setSourceID("cam");
    EXPECT_LE(sourceButton().sizeHint().width(), SourceButton::widestLabel + 22);
}

TEST_F(DisplayTabTest, ChoosingExtraDisplayEmptiesTheSourceAndClosesTheList)
{
    makeView();
    plugAndLook({{"cam", "Capture One"}});
    model->setSourceID("cam");
    view->show();
    openList();
    // The first row is the extra display, as the lists in SourceCases show.
    QTest::mouseClick(sourceList().findChildren<QAbstractButton *>().front(), Qt::LeftButton);
    EXPECT_EQ(model->sourceID(), "");
    EXPECT_FALSE(sourceList().isVisible());
    EXPECT_FALSE(view->state().choosingSource);
    EXPECT_TRUE(shows(displaySourceNote));
    EXPECT_EQ(sourceButton().text(), QStringLiteral("Extra display"));
    view->hide();
}

TEST_F(DisplayTabTest, ChoosingTheChosenSourceAssignsItAgain)
{
    makeView();
    view->show();
    openList();
    // Counting starts once the list is open, so only signals from the click are counted.
    int assignments = 0;
    QObject::connect(model.get(), &Model::changed, [&] { ++assignments; });
    QTest::mouseClick(sourceList().findChildren<QAbstractButton *>().front(), Qt::LeftButton);
    // The source doesn't change, yet one signal is expected: a setter that ignored an equal value
    // would give 0.
    EXPECT_EQ(assignments, 1);
    EXPECT_FALSE(sourceList().isVisible());
    view->hide();
}

TEST_F(DisplayTabTest, AClickOutsideClosesTheList)
{
    makeView();
    view->show();
    openList();
    // Sent to the window, as in clickOnButton, so that the open list gets the click and can close
    // itself.
    QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {}, QPoint(100, 500));
    EXPECT_FALSE(sourceList().isVisible());
    EXPECT_FALSE(view->state().choosingSource);
    view->hide();
}

TEST_F(DisplayTabTest, ASecondClickOnTheButtonClosesTheListForGood)
{
    makeView();
    view->show();
    openList();
    // This click could have two effects: the list closes because it was clicked outside, and the
    // button then opens it again. Both the list and the state must end up closed.
    clickOnButton();
    EXPECT_FALSE(sourceList().isVisible());
    EXPECT_FALSE(view->state().choosingSource);
    // A third click opens it again.
    clickOnButton();
    // Whatever keeps the second click from reopening the list must not swallow the next one.
    EXPECT_TRUE(sourceList().isVisible());
    view->hide();
    EXPECT_FALSE(sourceList().isVisible()) << "closed with the window";
}

TEST_F(DisplayTabTest, TheSoundRowShowsOnlyWhereTheSystemSoundCanBeTapped)
{
    for (const bool possible : {true, false}) {
        fixture.systemSound.tapPossible = possible;
        makeView();
        // The card that holds the source row.
        QWidget *card = sourceButton().parentWidget()->parentWidget();
        int rows = 0;
        for (SettingsCell *cell : card->findChildren<SettingsCell *>()) {
            // The view is never shown in this test, so isVisible would be false for the rows;
            // isVisibleTo counts those that would appear with it.
            rows += cell->isVisibleTo(view.get()) ? 1 : 0;
        }
        EXPECT_EQ(rows, possible ? 5 : 4) << possible;
        EXPECT_EQ(shows("Sound in the car"), possible);
        EXPECT_TRUE(shows("Touch from the car's screen"));
    }
}

// The sound layer is followed while the tab is on screen: asked when it shows and heard when the
// system's outputs change, never asked again for a change of the model, which comes several
// times a second during a session.
TEST_F(DisplayTabTest, TheSoundLayerIsFollowedWhileTheTabIsOnScreen)
{
    fixture.systemSound.tapPossible = false;
    makeView();
    EXPECT_FALSE(shows("Sound in the car"));
    // The view exists but isn't shown, so nothing may be listening to the sound layer yet.
    EXPECT_EQ(fixture.systemSound.watching(), 0U) << "followed off screen";

    // No change is announced here, so the row can only appear because showing the view asks again.
    fixture.systemSound.tapPossible = true;
    view->show();
    EXPECT_TRUE(shows("Sound in the car")) << "asked when shown";

    fixture.systemSound.tapPossible = false;
    // Two changes of the model follow, while the sound layer would now answer no. The row must
    // stay, which proves that the earlier answer is kept until an announcement.
    model->setRunning(true);
    model->setRunning(false);
    EXPECT_TRUE(shows("Sound in the car")) << "asked again at a change of the model";
    fixture.systemSound.announce();
    EXPECT_FALSE(shows("Sound in the car")) << "the outputs' change went unheard";

    // The answer changes without an announcement, and the one made below comes while nobody
    // listens. Only a new question at the next show can bring the row back.
    fixture.systemSound.tapPossible = true;
    view->hide();
    EXPECT_EQ(fixture.systemSound.watching(), 0U) << "followed after the window closed";
    fixture.systemSound.announce();
    view->show();
    EXPECT_TRUE(shows("Sound in the car")) << "not asked when shown again";
    view->hide();
}

TEST_F(DisplayTabTest, StayReadyNeedsTheLinkToHear)
{
    for (const bool canHear : {true, false}) {
        makeView();
        model->setCanHear(canHear);
        // Both passes start from off, so one click should leave the setting equal to canHear: on
        // when it is true, still off when the switch is disabled.
        model->setStayReady(false);
        EXPECT_TRUE(
            shows(canHear ? "On power, start Display from your iPhone without opening the computer."
                          : "Link again from your iPhone to use this."));
        auto *stayReady = button<Switch>(QStringLiteral("Stay ready with the lid closed"));
        ASSERT_NE(stayReady, nullptr);
        view->show();
        QTest::mouseClick(stayReady, Qt::LeftButton);
        EXPECT_EQ(model->stayReady(), canHear) << canHear;
        EXPECT_EQ(stayReady->isEnabled(), canHear);
        view->hide();
    }
}

TEST_F(DisplayTabTest, TouchNoteAsksForPermissionOnlyWhenRefused)
{
    makeView();
    model->setTouchRefused(true);
    EXPECT_TRUE(shows("This desktop does not let Pendrowel Display control the pointer."));
    // Lifting the refusal must swap the usual note back in, not add it beside the other.
    model->setTouchRefused(false);
    EXPECT_TRUE(shows("Tap, drag and two-finger scroll, inside the extra display only."));
    EXPECT_FALSE(shows("This desktop does not let Pendrowel Display control the pointer."));
}

TEST_F(DisplayTabTest, SwitchesWriteTheirSettings)
{
    makeView();
    view->show();
    QTest::mouseClick(button<Switch>(QStringLiteral("Sound in the car")), Qt::LeftButton);
    QTest::mouseClick(button<Switch>(QStringLiteral("Fit the display to the car's screen")),
                      Qt::LeftButton);
    // One click flips each setting, so the test relies on sound starting off and matchWindow
    // starting on.
    EXPECT_TRUE(model->sound());
    EXPECT_FALSE(model->matchWindow());
    EXPECT_TRUE(button<Switch>(QStringLiteral("Sound in the car"))->isChecked());
    view->hide();
}

TEST_F(DisplayTabTest, PictureCardsAssignTheirCaseEvenWhenChosen)
{
    makeView();
    model->setPicture(PictureSetting::sharp);
    // The indexes below depend on this order: automatic first, smooth second, and last the sharp
    // card chosen above.
    const auto cards = view->findChildren<PictureCard *>();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[1]->picture(), PictureSetting::smooth);
    for (PictureCard *card : cards) {
        EXPECT_EQ(card->isChecked(), card->picture() == PictureSetting::sharp);
    }
    // The chosen mark is a blue disc, the others dim rings.
    const QImage image = shot();
    for (PictureCard *card : cards) {
        // The mark's centre is at x 25, and the sample is taken 6 to its left, at x 19. That point
        // is blue inside a filled disc and must not be blue inside a ring.
        const QPoint markCentre = card->mapTo(view.get(), QPoint(16 + 9, card->height() / 2));
        EXPECT_EQ(colourAt(image, markCentre + QPointF(-6, 0)) == Theme::blue, card->isChecked());
    }
    int assignments = 0;
    QObject::connect(model.get(), &Model::changed, [&] { ++assignments; });
    view->show();
    // The click lands in the top right corner, far from the mark, so the whole card has to take
    // it. This card is already chosen, yet one change must still be signalled.
    QTest::mouseClick(cards[2], Qt::LeftButton, {}, QPoint(cards[2]->width() - 5, 5));
    EXPECT_EQ(assignments, 1);
    QTest::mouseClick(cards[0], Qt::LeftButton);
    EXPECT_EQ(model->picture(), PictureSetting::automatic);
    EXPECT_TRUE(cards[0]->isChecked());
    EXPECT_FALSE(cards[2]->isChecked());
    // Rules under the first two cards only.
    EXPECT_FALSE(cards[0]->findChild<SettingsCell *>()->last());
    EXPECT_FALSE(cards[1]->findChild<SettingsCell *>()->last());
    EXPECT_TRUE(cards[2]->findChild<SettingsCell *>()->last());
    view->hide();
}

} // namespace
