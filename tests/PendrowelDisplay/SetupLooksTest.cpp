// What the Set-up window shows in each state of the two permissions and of the link, drawn
// offscreen at two pixels per point without being shown, as the screenshot mode draws it.
#include <algorithm>

#include <gtest/gtest.h>

#include "PendrowelDisplay/kit/Theme.h"
#include "SetupFixture.h"
#include "support/CaseName.h"
// The shared helper names a local like its parameter.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "support/VisibleTexts.h"
#pragma GCC diagnostic pop
#include "support/WidgetPicture.h"

namespace {

using testCases::PrintTo;

// The rectangle of `part` in `view`'s points.
QRectF placeOf(const QWidget &view, const QWidget &part)
{
    // The call to mapTo needs `part` to be a descendant of `view`. Both the offset and size() are
    // in points, so the result stays in points although the picture has two pixels for each.
    return QRectF(part.mapTo(&view, QPoint(0, 0)), part.size());
}

// A badge point inside its disc, left of the number or checkmark.
QPointF badgeInside(const QWidget &view, const QWidget &step)
{
    // The badge is 24 points wide, so 5 points from its left edge at mid height is 7 left of the
    // centre, well within the 12-point radius.
    return placeOf(view, step).topLeft() + QPointF(5, step.height() / 2.0);
}

// The badge's square.
QRectF badgeArea(const QWidget &view, const QWidget &step)
{
    // Centred on the step's height: in a step 40 points high the square runs from 8 to 32 below
    // the step's top.
    return QRectF(placeOf(view, step).topLeft() + QPointF(0, step.height() / 2.0 - 12),
                  QSizeF(24, 24));
}

// The step's title, right of its badge.
QRectF titleArea(const QWidget &view, const QWidget &step)
{
    // Only the left edge moves, past the 24-point badge and 12 more points, so the badge's own
    // colours cannot answer for the title's.
    return placeOf(view, step).adjusted(36, 0, 0, 0);
}

// One pair of permissions and what the window then shows. `skipEnabled` is compared only where
// `skipShown` is true, so its value carries no weight in the other cases.
struct PermissionCase
{
    std::string name;
    bool screen;
    bool pointer;
    bool skipShown;
    bool skipEnabled;
    bool restartNote;
};

class SetupPermissions : public testing::TestWithParam<PermissionCase>
{};

// Presence and enabled state are asked of the widgets, colours of one picture taken after the
// permissions are set. The permissions come before the model and view, so each case checks a first
// drawing, not a change.
TEST_P(SetupPermissions, ShowWhatIsStillNeeded)
{
    const PermissionCase &c = GetParam();
    SetupFixture fixture;
    fixture.setPermissions(c.screen, c.pointer);
    SetupView view(fixture.makeModel());
    const QImage shown = picture(view);
    const bool both = c.screen && c.pointer;

    QAbstractButton *skip = button(view, QStringLiteral("Skip touch for now"));
    ASSERT_NE(skip, nullptr);
    EXPECT_EQ(shownIn(view, skip), c.skipShown);
    // A hidden Skip has neither a state nor a place in the picture worth checking.
    if (c.skipShown) {
        EXPECT_EQ(skip->isEnabled(), c.skipEnabled);
        // The muted colour must appear exactly when the button is enabled, so the two states can
        // be told apart by eye as well as by isEnabled().
        EXPECT_EQ(showsColour(shown, placeOf(view, *skip), Theme::muted), c.skipEnabled)
            << "Skip looks the same enabled and disabled";
    }

    QAbstractButton *next = button(view, QStringLiteral("Continue"));
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(shownIn(view, next));
    EXPECT_EQ(next->isEnabled(), both);
    const QRectF nextArea = placeOf(view, *next);
    // Inside the padding, left of the label.
    EXPECT_EQ(colourAt(shown, nextArea.topLeft() + QPointF(6, nextArea.height() / 2)),
              both ? Theme::white : Theme::control);
    // Label and background change together: ink on white once both permissions are given, muted on
    // the control colour before. The absence of the other label colour is checked too, so a label
    // drawn in both would fail.
    EXPECT_TRUE(showsColour(shown, nextArea, both ? Theme::ink : Theme::muted));
    EXPECT_FALSE(showsColour(shown, nextArea, both ? Theme::muted : Theme::ink));

    EXPECT_EQ(shownIn(view, restartNote(view)), c.restartNote);

    // Steps count from 0, so index 1 is the second one, "Allow access".
    SetupStep *allow = step(view, 1);
    ASSERT_NE(allow, nullptr);
    EXPECT_EQ(allow->accessibleName(),
              both ? QStringLiteral("Allow access, done") : QStringLiteral("Allow access"));
    // The badge is filled white while a permission is lacking and turns to the green wash when
    // both are there. One permission alone, as in ScreenOnly, leaves it white.
    EXPECT_EQ(colourAt(shown, badgeInside(view, *allow)), both ? Theme::greenWash : Theme::white)
        << "step 2's badge";
    EXPECT_EQ(showsColour(shown, titleArea(view, *allow), Theme::text), !both)
        << "only the current step not yet done stands out";
    // The title swaps one colour for the other: text colour while the step waits, muted once it is
    // done.
    EXPECT_EQ(showsColour(shown, titleArea(view, *allow), Theme::muted), both);
    EXPECT_EQ(showsColour(shown, placeOf(view, *allow), Theme::ink), !both)
        << "the current step's number";

    // The order must match the row indexes: row 0 is screen recording and row 1 is pointer
    // control.
    const bool allowed[] = {c.screen, c.pointer};
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(index == 0 ? "screen recording" : "pointer control");
        PermissionRow *row = permissionRow(view, index);
        ASSERT_NE(row, nullptr);
        const QRectF area = placeOf(view, *row);
        // A quarter point is half a pixel at this scale, so the sample falls in the outermost
        // pixel of the left edge, where even a thin border is drawn. Further in it could read the
        // row's background.
        EXPECT_EQ(colourAt(shown, QPointF(area.left() + 0.25, area.center().y())),
                  allowed[index] ? Theme::line : Theme::outline)
            << "the row's border";
        // The top edge is sampled as well, at its middle and away from the rounded or joined
        // corners.
        EXPECT_EQ(colourAt(shown, QPointF(area.center().x(), area.top() + 0.25)),
                  allowed[index] ? Theme::line : Theme::outline);
        // Each row shows either its "Allowed" label or its "Open Settings" button, by its own
        // permission alone: in ScreenOnly row 0 has the label and row 1 the button.
        EXPECT_EQ(shownIn(view, childShowing<QLabel>(*row, QStringLiteral("Allowed"))),
                  allowed[index]);
        EXPECT_EQ(shownIn(view, button(*row, QStringLiteral("Open Settings"))), !allowed[index]);
        EXPECT_EQ(showsColour(shown, area, Theme::green), allowed[index]);
    }
}

// All four pairs. Skip is shown exactly while pointer control is lacking, and enabled only if
// screen recording is allowed: ScreenOnly has it enabled, Neither has it disabled, and the two
// cases with the pointer allowed hide it.
INSTANTIATE_TEST_SUITE_P(
    Pairs,
    SetupPermissions,
    testing::Values(
        PermissionCase{"Both", true, true, false, false, false},
        // The restart advice also shows while the owner has yet to allow pointer control.
        PermissionCase{"ScreenOnly", true, false, true, true, true},
        PermissionCase{"PointerOnly", false, true, false, false, false},
        PermissionCase{"Neither", false, false, true, false, false}),
    CaseName());

TEST(SetupSteps, TheLinkStepIsDoneOnceACarScreenIsLinked)
{
    SetupFixture fixture;
    Model &model = fixture.makeModel();
    SetupView view(model);
    SetupStep *link = step(view, 0);
    SetupStep *tryIt = step(view, 2);
    ASSERT_NE(link, nullptr);
    ASSERT_NE(tryIt, nullptr);

    // Going back to 0 checks that the step loses its done state again. The same view serves all
    // three rounds, so it has to follow the model.
    for (const int linked : {0, 1, 0}) {
        SCOPED_TRACE(linked);
        model.setLinkedCount(linked);
        // A picture does not change with its widget, so each round needs a new one.
        const QImage shown = picture(view);
        EXPECT_EQ(link->accessibleName(),
                  linked ? QStringLiteral("Link with iPhone, done")
                         : QStringLiteral("Link with iPhone"));
        EXPECT_EQ(colourAt(shown, badgeInside(view, *link)),
                  linked ? Theme::greenWash : Theme::inset);
        EXPECT_EQ(showsColour(shown, badgeArea(view, *link), Theme::outline), linked == 0)
            << "the ring";
        EXPECT_EQ(showsColour(shown, placeOf(view, *link), Theme::green), linked != 0)
            << "the checkmark";
        EXPECT_FALSE(showsColour(shown, titleArea(view, *link), Theme::text));

        // The last step must look the same in every round, since linking a screen does not
        // complete it.
        EXPECT_EQ(tryIt->accessibleName(), QStringLiteral("Try it on your car"));
        EXPECT_TRUE(showsColour(shown, badgeArea(view, *tryIt), Theme::outline));
        EXPECT_FALSE(showsColour(shown, placeOf(view, *tryIt), Theme::green));
    }
}

TEST(SetupLayout, EveryTextShowsInsideTheWindow)
{
    SetupFixture fixture;
    // With neither permission Skip is also visible, which the last check on its left edge relies
    // on.
    fixture.setPermissions(false, false);
    SetupView view(fixture.makeModel());
    EXPECT_EQ(view.size(), QSize(820, 536));
    const std::vector<std::string> texts = visibleTexts(view);
    for (const char *text : {
             "Two things the desktop needs to allow",
             "On this desktop neither needs a permission of yours: each shows as allowed once the "
             "desktop offers it.",
             "Screen recording",
             "Sends the extra display to your car. Your computer's own screen is never captured.",
             "Pointer control",
             "Lets taps on the car's screen click inside the extra display. It cannot type or "
             "reach your computer's own screen.",
             "Encrypted between your computer and the car's screen.",
             "Link with iPhone",
             "Allow access",
             "Try it on your car",
         }) {
        // Compared by content with whole texts, so a shortened or altered text counts as absent.
        // An expectation rather than an assertion lets one run report every absent text.
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    }
    // The tallest state, both rows asking, still leaves the buttons their padding.
    QAbstractButton *next = button(view, QStringLiteral("Continue"));
    // The bottom may be at most 504. The edges below are exact: Continue ends at 784 and Skip
    // starts at 286. QRectF's right() is left plus width, without the one-less result of QRect's.
    EXPECT_LE(placeOf(view, *next).bottom(), 536 - 32);
    EXPECT_EQ(placeOf(view, *next).right(), 820 - 36);
    EXPECT_EQ(placeOf(view, *button(view, QStringLiteral("Skip touch for now"))).left(), 250 + 36);
}

} // namespace
