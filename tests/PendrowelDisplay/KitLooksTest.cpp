/*
 * Draws the kit's widgets and checks the pixels. A case table supplies a factory for each widget,
 * Host puts the new widget into a window of its own, and the picture is compared with Theme
 * colours or with a second picture taken after a change of state. The tables build on each other:
 * pressCases takes in plainCases, and focusCases takes in pressCases, so a button added to
 * plainCases is tested for its disabled look, its pressed look and its focus ring. Only the focus
 * suite shows its window, because real keyboard focus needs an active one.
 */
#include <algorithm>
#include <functional>

#include <QTest>

#include <gtest/gtest.h>

#include "PendrowelDisplay/kit/Inset.h"
#include "PendrowelDisplay/kit/Outline.h"
#include "PendrowelDisplay/kit/Primary.h"
#include "PendrowelDisplay/kit/Quiet.h"
#include "PendrowelDisplay/kit/SetupButton.h"
#include "PendrowelDisplay/kit/Switch.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/views/PermissionRow.h"
#include "PendrowelDisplay/views/PictureCard.h"
#include "PendrowelDisplay/views/TabRow.h"
#include "support/CaseName.h"
#include "support/WidgetPicture.h"

namespace {

using testCases::PrintTo;

// Added to a point of the piece to get the point in the window's picture: a sample at {100, 4} is
// read at {110, 14}.
constexpr QPointF margin{10, 10};

// A piece of the kit on the window background, 10 points in from every side.
class Host
{
public:
    // A default QSize is invalid, so an empty size in a case table gives the piece its own size
    // hint.
    explicit Host(QWidget *piece, QSize size = {})
        : m_piece(piece)
    {
        // The window becomes the parent and deletes the piece, so a factory may return a bare new.
        // Setting the parent also puts the piece at the window's origin, so the move has to come
        // afterwards.
        m_piece->setParent(&m_window);
        m_piece->resize(size.isValid() ? size : m_piece->sizeHint());
        m_piece->move(margin.toPoint());
        // The margin counts on both sides: a piece of 200 by 46 gets a window of 220 by 66.
        m_window.resize(m_piece->size() + QSize(20, 20));
    }

    QWidget &window() { return m_window; }

    QWidget &piece() { return *m_piece; }

    // Without the leading colons the name would find this member, which takes no argument, and not
    // the helper that draws a widget.
    QImage picture() { return ::picture(m_window); }

private:
    QWidget m_window;
    QWidget *m_piece;
};

struct Sample
{
    QPointF point; // in the piece's points
    QColor colour;
};

struct LookCase
{
    std::string name;
    // Makes a new widget for each test, as the Host's window deletes the one it was given.
    std::function<QWidget *()> make;
    QSize size; // invalid: the piece's own
    bool enabled = true; // of the window, which the piece inherits
    std::vector<Sample> samples;
    // Left invalid, it skips the label check, as for Inset, which has no text.
    QColor label{}; // a colour the label shows somewhere, when it has one
};

std::vector<LookCase> lookCases()
{
    // Returns a factory, not a widget. The flag is captured by value because the outer call is
    // long over when a test runs the factory.
    const auto primary = [](bool filled) {
        return [filled] {
            return new Primary(QStringLiteral("Start Display"), filled);
        };
    };
    const QSize primarySize{200, 46};
    const auto aSwitch = [](bool on) {
        return [on] {
            return new Switch(QStringLiteral("Touch"), on, {});
        };
    };
    // Points inside a Primary: above the label, and on its left and top edges.
    const QPointF body{100, 4};
    // A quarter point in is the outer half of the border. Paired with the sample at 0.75 it tells
    // a whole 1-point border from one clipped to half its width. The 23 is the middle of the
    // 46-point height.
    const QPointF leftEdge{0.25, 23};
    const QPointF topEdge{100, 0.25};
    // Every border is 1 point wide and whole: its inner half point, and the first point past it.
    const QPointF leftBorderInside{0.75, 23};
    // The bottom border of a 46-point piece covers 45 to 46, so 45.25 lies in its inner half.
    const QPointF bottomBorderInside{100, 45.25};
    const QPointF pastLeftBorder{1.25, 23};
    // A switch's knob centres and the free track beside each.
    const QPointF knobLeft{12, 12};
    // The knob covers one of the two points and leaves the track visible at the other, so each
    // switch case samples both: when on, 28 is knob and 12 is track, and when off the reverse.
    const QPointF knobRight{28, 12};
    // Both disabled Primary cases expect the same plain control colour up to the edge, so a
    // disabled button shows neither its fill nor its border. A switch disabled while on keeps its
    // knob on the right but takes the off track. Outline has no size of its own here, so its
    // sample at {30, 29.25} relies on a size hint 30 points high.
    return {
        {"PrimaryFilled",
         primary(true),
         primarySize,
         true,
         {{body, Theme::white}, {leftEdge, Theme::white}, {topEdge, Theme::white}},
         Theme::ink},
        {"PrimaryOutlined",
         primary(false),
         primarySize,
         true,
         {{body, Theme::control},
          {leftEdge, Theme::outline},
          {topEdge, Theme::outline},
          {leftBorderInside, Theme::outline},
          {bottomBorderInside, Theme::outline},
          {pastLeftBorder, Theme::control}},
         Theme::white},
        {"PrimaryFilledDisabled",
         primary(true),
         primarySize,
         false,
         {{body, Theme::control}, {leftEdge, Theme::control}, {topEdge, Theme::control}},
         Theme::muted},
        {"PrimaryOutlinedDisabled",
         primary(false),
         primarySize,
         false,
         {{body, Theme::control}, {leftEdge, Theme::control}, {topEdge, Theme::control}},
         Theme::muted},
        {"Outline",
         [] { return new Outline(QStringLiteral("Settings")); },
         {},
         true,
         {{{3, 15}, Theme::card},
          {{0.25, 15}, Theme::outline},
          {{30, 0.25}, Theme::outline},
          {{0.75, 15}, Theme::outline},
          {{30, 29.25}, Theme::outline},
          {{1.25, 15}, Theme::card}},
         Theme::text},
        {"Quiet",
         [] { return new Quiet(QStringLiteral("Quit")); },
         {},
         true,
         {{{1, 1}, Theme::card}},
         Theme::muted},
        {"Inset",
         [] { return new Inset; },
         {200, 80},
         true,
         {{{100, 40}, Theme::inset},
          {{0.25, 40}, Theme::line},
          {{100, 79.75}, Theme::line},
          {{0.75, 40}, Theme::line},
          {{100, 79.25}, Theme::line},
          {{1.25, 40}, Theme::inset}}},
        {"PermissionRowNeedingAction",
         [] {
             // The fill matches that of Inset, but the border is in the outline colour where Inset
             // has the line colour.
             return new PermissionRow(QStringLiteral("display"),
                                      QStringLiteral("Screen recording"),
                                      QStringLiteral("Sends the extra display to your car."),
                                      [] {});
         },
         {420, 80},
         true,
         {{{0.25, 40}, Theme::outline},
          {{0.75, 40}, Theme::outline},
          {{210, 79.25}, Theme::outline},
          {{1.25, 40}, Theme::inset}}},
        // A note in the muted colour inside a button, as on the Display tab's picture cards.
        {"PictureCardNote",
         [] {
             // With no samples the label colour is the whole test. A case with neither would check
             // nothing.
             return new PictureCard(PictureSetting::smooth,
                                    QStringLiteral("Half size. Best for video."),
                                    true);
         },
         {420, 70},
         true,
         {},
         Theme::muted},
        {"SwitchOn", aSwitch(true), {}, true, {{knobRight, Theme::white}, {knobLeft, Theme::blue}}},
        {"SwitchOff",
         aSwitch(false),
         {},
         true,
         {{knobLeft, Theme::white}, {knobRight, Theme::selected}}},
        {"SwitchOnDisabledShowsTheOffTrack",
         aSwitch(true),
         {},
         false,
         {{knobRight, Theme::muted}, {knobLeft, Theme::selected}}},
        {"SwitchOffDisabled",
         aSwitch(false),
         {},
         false,
         {{knobLeft, Theme::muted}, {knobRight, Theme::selected}}},
    };
}

class Looks : public testing::TestWithParam<LookCase>
{};

// Points are checked exactly, but the label only by searching the piece's area for its colour,
// since the place of the glyphs depends on the font.
TEST_P(Looks, UseThePalette)
{
    Host host(GetParam().make(), GetParam().size);
    // Has to precede the picture. Disabling the window disables the piece too, as a child widget
    // follows its parent.
    host.window().setEnabled(GetParam().enabled);
    const QImage shown = host.picture();

    for (const Sample &sample : GetParam().samples) {
        // Comparing names, such as #ffffff, gives readable failures and leaves alpha out. EXPECT
        // lets the loop go on, so one run reports all the points that are off.
        EXPECT_EQ(colourAt(shown, sample.point + margin).name(), sample.colour.name())
            << "at " << sample.point.x() << ", " << sample.point.y();
    }
    if (GetParam().label.isValid()) {
        EXPECT_TRUE(showsColour(shown, QRectF(margin, host.piece().size()), GetParam().label));
    }
}

INSTANTIATE_TEST_SUITE_P(Kit, Looks, testing::ValuesIn(lookCases()), CaseName());

struct PressCase
{
    std::string name;
    std::function<QAbstractButton *()> make;
    QSize size;
    // The share of the released look that stays while pressed: 0.85 mixes 85% of the button with
    // 15% of the background.
    qreal opacity;
};

// The buttons without a disabled look.
std::vector<PressCase> plainCases()
{
    return {
        {"Outline", [] { return new Outline(QStringLiteral("Settings")); }, {}, 0.7},
        {"Quiet", [] { return new Quiet(QStringLiteral("Quit")); }, {}, 0.6},
    };
}

std::vector<PressCase> pressCases()
{
    std::vector<PressCase> cases{
        {"PrimaryFilled",
         [] { return new Primary(QStringLiteral("Start Display"), true); },
         {200, 46},
         0.85},
        {"PrimaryOutlined",
         [] { return new Primary(QStringLiteral("Try again"), false); },
         {200, 46},
         0.85},
    };
    for (PressCase &plain : plainCases()) {
        // Moving is fine here: the loop owns the fresh vector that plainCases returned, and nobody
        // reads it afterwards.
        cases.push_back(std::move(plain));
    }
    return cases;
}

class Pressed : public testing::TestWithParam<PressCase>
{};

// Predicts each pressed pixel from the released one and keeps the largest error, so a wrong look
// gives one failure and not thousands. In the margin the button and the background are the same
// colour, and the blend leaves that unchanged.
TEST_P(Pressed, IsTheReleasedLookBlendedOverTheBackground)
{
    QAbstractButton *button = GetParam().make();
    Host host(button, GetParam().size);
    const QImage released = host.picture();
    // Changes the look without emitting pressed or clicked, so no action runs.
    button->setDown(true);
    const QImage pressed = host.picture();

    const qreal a = GetParam().opacity;
    const QColor ground = Theme::card;
    int worst = 0;
    bool changed = false;
    for (int y = 0; y < released.height(); ++y) {
        for (int x = 0; x < released.width(); ++x) {
            const QColor face = released.pixelColor(x, y);
            const QColor shown = pressed.pixelColor(x, y);
            const auto channel = [&](int faceValue, int groundValue, int shownValue) {
                // With a at 0.85, a face value of 255 over a ground of 35 should give 5.25 +
                // 216.75 = 222. A shown value of 224 is then an error of 2, the most that passes.
                const double expected = groundValue * (1 - a) + faceValue * a;
                worst =
                    std::max(worst, static_cast<int>(std::lround(std::abs(expected - shownValue))));
            };
            channel(face.red(), ground.red(), shown.red());
            channel(face.green(), ground.green(), shown.green());
            channel(face.blue(), ground.blue(), shown.blue());
            changed = changed || face != shown;
        }
    }
    // Where a button is nearly the colour of the background, a look that ignored the press could
    // stay within the tolerance, so at least one pixel must differ.
    EXPECT_TRUE(changed);
    // Soft edges pass through an 8-bit layer first and may round twice; a look whose parts were
    // faded one by one would be off by tens.
    EXPECT_LE(worst, 2);
}

INSTANTIATE_TEST_SUITE_P(Kit, Pressed, testing::ValuesIn(pressCases()), CaseName());

class WithoutDisabledLook : public testing::TestWithParam<PressCase>
{};

// The enabled picture is the reference and is taken first. Whole images are compared, so a single
// differing pixel fails.
TEST_P(WithoutDisabledLook, LooksTheSameDisabled)
{
    Host host(GetParam().make(), GetParam().size);
    const QImage enabled = host.picture();
    host.window().setEnabled(false);

    EXPECT_EQ(host.picture(), enabled);
}

INSTANTIATE_TEST_SUITE_P(Kit, WithoutDisabledLook, testing::ValuesIn(plainCases()), CaseName());

struct FocusCase
{
    std::string name;
    std::function<QAbstractButton *()> make;
    QSize size;
};

// The kit's focusable pieces.
std::vector<FocusCase> focusCases()
{
    std::vector<FocusCase> cases;
    for (PressCase &button : pressCases()) {
        // Leaves out the opacity, which means nothing for focus.
        cases.push_back({button.name, button.make, button.size});
    }
    // These are not in pressCases. They fit the same table because each converts to the
    // QAbstractButton pointer that make returns.
    cases.push_back({"Switch", [] { return new Switch(QStringLiteral("Touch"), true, {}); }, {}});
    cases.push_back({"TabRow", [] { return new TabRow(SettingsTab::display); }, {180, 36}});
    cases.push_back({"SetupButtonBare",
                     [] {
                         return new SetupButton(QStringLiteral("Skip touch for now"),
                                                {.font = QFont(), .filled = false});
                     },
                     {}});
    return cases;
}

class KeyboardFocus : public testing::TestWithParam<FocusCase>
{};

// Tab onto a piece rings it; focus that a click gave rings nothing.
TEST_P(KeyboardFocus, IsRingedOnlyWhenItCameByKey)
{
    QAbstractButton *piece = GetParam().make();
    Host host(piece, GetParam().size);
    host.window().show();
    // A widget in an inactive window never reports focus, so the test stops here and does not
    // blame the ring.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window()));
    // The window's activation focused its only piece, not a key: Tab starts from nothing.
    piece->clearFocus();
    const QRectF area(margin, piece->size());
    // Also proves that the piece has no accent colour of its own, without which finding it after
    // Tab would say nothing about a ring.
    EXPECT_FALSE(showsColour(host.picture(), area, Theme::accent)) << "ringed before any focus";

    // The key goes to the window, not to the piece, so that Qt itself moves the focus and gives
    // Tab as the reason.
    QTest::keyClick(host.window().windowHandle(), Qt::Key_Tab);
    ASSERT_TRUE(piece->hasFocus());
    EXPECT_TRUE(showsColour(host.picture(), area, Theme::accent)) << "no ring after Tab";

    piece->clearFocus();
    // Focus was cleared just before, so the click has to give it anew. The position is in the
    // window's points: the centre of a 200 by 46 piece, (99, 22), becomes (109, 32).
    QTest::mouseClick(host.window().windowHandle(),
                      Qt::LeftButton,
                      {},
                      piece->mapTo(&host.window(), piece->rect().center()));
    ASSERT_TRUE(piece->hasFocus());
    EXPECT_FALSE(showsColour(host.picture(), area, Theme::accent)) << "ringed after a click";
    host.window().hide();
}

INSTANTIATE_TEST_SUITE_P(Kit, KeyboardFocus, testing::ValuesIn(focusCases()), CaseName());

} // namespace
