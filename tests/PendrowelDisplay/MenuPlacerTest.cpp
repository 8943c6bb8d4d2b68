// Where the menu's popup goes under the tray icon and how tall it is, as pure rules and as wired
// to a window offscreen in virtual time.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include "PendrowelDisplay/views/MenuPlacer.h"
#include "support/CaseName.h"
#include "support/VirtualTime.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;

// A desktop 1920 × 1080 with a 24-point panel along its top.
const QRectF underTopPanel(0, 24, 1920, 1056);
// The same with the panel along its bottom.
const QRectF overBottomPanel(0, 0, 1920, 1056);
// Its centre is at x 1010 and its lower edge at y 22, which the expected positions below are
// worked out from.
const QRectF iconInTopPanel(1000, 2, 20, 20);

// One call of MenuPlacer::place: the icon, the window's present frame and the usable part of the
// screen go in, and the new top left corner comes out.
struct PlaceCase
{
    std::string name;
    std::optional<QRectF> statusItem;
    QRectF frame;
    QRectF available;
    std::optional<QPointF> origin; // none: left where it is
};

class Place : public testing::TestWithParam<PlaceCase>
{};

// The optional is compared as a whole, so a case that expects none fails even when place returns
// the corner the window already has.
TEST_P(Place, PutsTheWindowUnderTheIconInsideTheMargins)
{
    const PlaceCase &c = GetParam();
    EXPECT_EQ(MenuPlacer::place(c.statusItem, c.frame, c.available), c.origin);
}

// The menu is 360 × 400. Under the icon it goes to 1010 - 180 = 830 across and 22 + 6 = 28 down.
// The side margins are 8, so on a 1920 wide screen x stays within 8 and 1920 - 360 - 8 = 1552. On
// a 300 wide area those limits cross, and the right one gives 300 - 360 - 8 = -68. Under a bottom
// panel y is 1058 - 6 - 400 = 652. A frame at most one point off in each direction is left alone,
// which (829, 29) just meets.
std::vector<PlaceCase> placeCases()
{
    const QSizeF menu(360, 400);
    return {
        {"NoIconLeavesTheWindow", std::nullopt, {{0, 0}, menu}, underTopPanel, std::nullopt},
        {"CentredSixUnderTheIcon", iconInTopPanel, {{0, 0}, menu}, underTopPanel, {{830, 28}}},
        {"IconFourFromTheLeftEdgeKeepsTheLeftMargin",
         QRectF(4, 2, 20, 20),
         {{500, 500}, menu},
         underTopPanel,
         {{8, 28}}},
        {"LeftMarginOfAScreenToTheRight",
         QRectF(1924, 2, 20, 20),
         {{0, 0}, menu},
         QRectF(1920, 24, 1280, 1000),
         {{1928, 28}}},
        {"IconNearTheRightEdgeKeepsTheRightMargin",
         QRectF(1900, 2, 20, 20),
         {{0, 0}, menu},
         underTopPanel,
         {{1552, 28}}},
        {"TooWideForBothMarginsTheRightOneWins",
         QRectF(140, 2, 20, 20),
         {{0, 0}, menu},
         QRectF(0, 24, 300, 1056),
         {{-68, 28}}},
        {"HalfAPointOffIsLeftAlone",
         iconInTopPanel,
         {{830.5, 28}, menu},
         underTopPanel,
         std::nullopt},
        {"OnePointOffIsLeftAlone", iconInTopPanel, {{829, 29}, menu}, underTopPanel, std::nullopt},
        {"OneAndAHalfPointsDownIsMoved",
         iconInTopPanel,
         {{830, 29.5}, menu},
         underTopPanel,
         {{830, 28}}},
        {"IconInABottomPanelHangsTheWindowOverIt",
         QRectF(1000, 1058, 20, 20),
         {{0, 0}, menu},
         overBottomPanel,
         {{830, 652}}},
    };
}

INSTANTIATE_TEST_SUITE_P(MenuPlacer, Place, testing::ValuesIn(placeCases()), CaseName());

// One call of MenuPlacer::fit with the height the content asks for and the height the window has.
struct FitCase
{
    std::string name;
    qreal content;
    qreal height; // the window's, its top at 28
    std::optional<qreal> fitted; // none: left alone
};

class Fit : public testing::TestWithParam<FitCase>
{};

// The presence check is fatal because the next step dereferences the result. Position and width
// must come back unchanged: only the height may differ.
TEST_P(Fit, MakesTheWindowAsTallAsItsContentKeepingItsTop)
{
    const FitCase &c = GetParam();
    const QRectF frame(830, 28, 360, c.height);
    const std::optional<QRectF> fitted = MenuPlacer::fit(c.content, frame);
    ASSERT_EQ(fitted.has_value(), c.fitted.has_value());
    if (c.fitted) {
        EXPECT_EQ(*fitted, QRectF(830, 28, 360, *c.fitted));
    }
}

// Content of 100 or less leaves the window alone, while 100.5 is fitted to 101. The tolerance of
// one point is measured from the rounded height, not the raw one: for 412.3 the target is 413, so
// 413.9 is 0.9 off and stays, although it is 1.6 from the content, and 411.9 is 1.1 off and is
// fitted, although it is 0.4 from the content.
INSTANTIATE_TEST_SUITE_P(MenuPlacer,
                         Fit,
                         testing::Values(FitCase{"EmptyFirstLayoutKeepsTheHeight", 100, 300, {}},
                                         FitCase{"ShortContentKeepsTheHeight", 40, 300, {}},
                                         FitCase{"GrowsRoundedUp", 412.3, 300, 413},
                                         FitCase{"ShrinksRoundedUp", 412.3, 600, 413},
                                         FitCase{"JustOverTheShortest", 100.5, 300, 101},
                                         FitCase{"HalfAPointShortIsLeftAlone", 412.3, 412.5, {}},
                                         FitCase{"AlmostAPointOverIsLeftAlone", 412.3, 413.9, {}},
                                         FitCase{"MoreThanAPointShortIsFitted", 412.3, 411.9, 413}),
                         CaseName());

// One call of MenuPlacer::anchor, which returns the rectangle the window is to hang from: the
// reported icon, or an empty one at the pointer's x.
struct AnchorCase
{
    std::string name;
    QRect icon;
    QPoint pointer;
    QRectF available;
    QRectF anchor;
};

class Anchor : public testing::TestWithParam<AnchorCase>
{};

TEST_P(Anchor, IsTheIconOrAStandInAtThePointer)
{
    const AnchorCase &c = GetParam();
    EXPECT_EQ(MenuPlacer::anchor(c.icon, c.pointer, c.available), c.anchor);
}

// An icon of 199 × 59 is still believed, but a width of 200 or a height of 60 is not. The fallback
// has no size and lies on the nearer horizontal edge of the available area: a pointer at y 500 is
// above the middle of 24 to 1080, so it gives 24, and one at 1070 gives 1056.
INSTANTIATE_TEST_SUITE_P(
    MenuPlacer,
    Anchor,
    testing::Values(
        AnchorCase{"TheIcon", {1000, 2, 20, 20}, {5, 500}, underTopPanel, {1000, 2, 20, 20}},
        AnchorCase{"JustUnderTheLimits",
                   {1000, 2, 199, 59},
                   {5, 500},
                   underTopPanel,
                   {1000, 2, 199, 59}},
        AnchorCase{"NoGeometryTopEdge", {}, {700, 10}, underTopPanel, {700, 24, 0, 0}},
        AnchorCase{"NoGeometryBottomEdge", {}, {700, 1070}, overBottomPanel, {700, 1056, 0, 0}},
        AnchorCase{"PointerInTheUpperHalf", {}, {700, 500}, underTopPanel, {700, 24, 0, 0}},
        AnchorCase{"TooTallForAnIcon",
                   {1000, 0, 20, 60},
                   {700, 10},
                   underTopPanel,
                   {700, 24, 0, 0}},
        AnchorCase{"TooWideForAnIcon",
                   {1000, 0, 200, 20},
                   {700, 1070},
                   overBottomPanel,
                   {700, 1056, 0, 0}}),
    CaseName());

// Chains anchor into place, as the sizeless rectangle must work there too. From x 700 the left
// edge is 700 - 180 = 520; the top is 24 + 6 = 30 below the upper edge, or 1056 - 6 - 400 = 650
// above the lower one.
TEST(MenuPlacer, TheStandInHangsTheWindowFromThePanelTheEdgeOrOverIt)
{
    const QRectF frame(0, 0, 360, 400);
    EXPECT_EQ(
        MenuPlacer::place(MenuPlacer::anchor({}, {700, 10}, underTopPanel), frame, underTopPanel),
        QPointF(520, 30));
    EXPECT_EQ(MenuPlacer::place(MenuPlacer::anchor({}, {700, 1070}, overBottomPanel),
                                frame,
                                overBottomPanel),
              QPointF(520, 650));
}

// The offscreen screen is 400 × 300 points: the window is narrower than the menu, to move freely.
constexpr int popupWidth = 100;

// Content of a settable height that counts how often it is measured, filling its window.
class Content final : public QWidget
{
public:
    using QWidget::QWidget;

    bool hasHeightForWidth() const override { return true; }

    // Gives the same height for every width, which keeps the expected sizes simple. It is const,
    // so the counter has to be mutable.
    int heightForWidth(int) const override
    {
        ++measured;
        return height;
    }

    // The popup has no layout, so on a shown popup updateGeometry posts a layout request to it.
    // The event arrives when events are next processed, and tests must call settle before they
    // look at the new size.
    void setHeight(int pixels)
    {
        height = pixels;
        updateGeometry();
    }

    // Hides QWidget::height(): on this class the name means the height asked for, not the one laid
    // out.
    int height = 150;
    mutable int measured = 0;
};

class Popup final : public QWidget
{
public:
    // Starts 120 tall while its content asks for 150, so a missing fit shows up in the height.
    // With no frame, pos() and geometry() agree on the top left corner.
    Popup()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    {
        resize(popupWidth, 120);
    }

    // A member that also has the popup as its Qt parent. Members are destroyed before the QWidget
    // base, so it leaves the parent's child list in time and is not deleted twice.
    Content content{this};

protected:
    void resizeEvent(QResizeEvent *) override { content.setGeometry(rect()); }
};

// The placer on a shown window, its delayed work in virtual time.
class Placing : public testing::Test
{
protected:
    // The screen check comes first because the lines after it dereference the pointer; a failed
    // ASSERT in SetUp keeps the test body from running.
    void SetUp() override
    {
        ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
        available = QGuiApplication::primaryScreen()->availableGeometry();
        icon = QRect(available.center().x() - 10, available.top() + 2, 20, 20);
    }

    void show()
    {
        popup.show();
        settle();
    }

    // Runs what the window system and the next turn hold, without moving the time on.
    void settle()
    {
        // Events first, since they may post work to the virtual clock, then that work, then the
        // events it caused in turn.
        QApplication::processEvents();
        time.runPosted();
        QApplication::processEvents();
    }

    // The position expected under an icon. QRect's right and bottom are the last pixels inside, so
    // for a 20 wide icon at x 100 center() gives 109 and the 1 makes it 110; with a 100 wide popup
    // the left edge is 60. Likewise bottom() + 1 is the true lower edge, and 6 is the gap.
    QPoint under(const QRect &at) const
    {
        return {at.center().x() + 1 - popup.width() / 2, at.bottom() + 1 + 6};
    }

    VirtualTime time;
    QRect available;
    QRect icon;
    Popup popup;
    // Declared last because its initializer uses the clock and the popup, which must be built by
    // then. The function reads the icon member when it is called, so a test moves the icon by
    // assigning to it.
    MenuPlacer *placer = new MenuPlacer(popup, popup.content, time, [this] { return icon; });
};

TEST_F(Placing, AShowingPlacesAtOnceAndAgainAsThePanelSettles)
{
    show();
    EXPECT_EQ(popup.pos(), under(icon));
    EXPECT_EQ(popup.height(), 150) << "not fitted on showing";

    // The panel moves the icon about after the showing; each correction comes at its time.
    struct Step
    {
        std::chrono::milliseconds at;
        int iconX;
        bool placed; // by the time `at`
    };

    // Times count from the showing. Each pair brackets a correction: one millisecond early the
    // window still stands under the old icon, on time it has moved. The last step shows that no
    // correction is left after 1500 ms.
    const std::vector<Step> steps{
        {49ms, 100, false},
        {50ms, 100, true},
        {399ms, 150, false},
        {400ms, 150, true},
        {1499ms, 200, false},
        {1500ms, 200, true},
        {10s, 250, false},
    };
    std::chrono::milliseconds now{};
    QRect placedUnder = icon;
    for (const Step &step : steps) {
        // The icon moves before the clock does, so a correction that falls due within the step
        // sees the new place.
        icon.moveLeft(available.left() + step.iconX);
        time.advance(step.at - now);
        now = step.at;
        settle();
        if (step.placed) {
            placedUnder = icon;
        }
        EXPECT_EQ(popup.pos(), under(placedUnder)) << "at " << step.at.count() << " ms";
    }
}

TEST_F(Placing, ItsOwnMovesAndScreenChangesPlaceIt)
{
    show();
    // Nothing is settled before the check, so the placer has to put the window back during the
    // move itself.
    popup.move(popup.pos() + QPoint(40, 40));
    EXPECT_EQ(popup.pos(), under(icon)) << "a move was left standing";

    // Runs out the corrections of the showing, so that the screen change alone can account for the
    // next placing.
    time.advance(10s);
    icon.moveLeft(icon.left() - 100);
    Q_EMIT QGuiApplication::primaryScreen()->availableGeometryChanged(available);
    time.advance(49ms);
    settle();
    EXPECT_NE(popup.pos(), under(icon));
    time.advance(1ms);
    settle();
    EXPECT_EQ(popup.pos(), under(icon)) << "not placed after the screen changed";
}

TEST_F(Placing, ContentThatGrowsGrowsTheWindowDownwardsMeasuredAtMostTwice)
{
    show();
    const QPoint top = popup.pos();
    // Measurements made during the showing do not count; the limit applies to the one change of
    // height below.
    popup.content.measured = 0;
    popup.content.setHeight(250);
    settle();
    EXPECT_EQ(popup.geometry(), QRect(top, QSize(popupWidth, 250)));
    EXPECT_LE(popup.content.measured, 2) << "the fit ran again inside its own resize";
}

TEST_F(Placing, UnderABottomPanelContentThatGrowsMovesTheWindowUp)
{
    // Puts the icon below the available area, as in a bottom panel. The window then has to keep
    // its lower edge 6 above the icon, so growing by 100 moves its top up by 100.
    icon.moveTop(available.bottom() + 4);
    show();
    EXPECT_EQ(popup.geometry().bottom() + 1, icon.top() - 6);
    popup.content.setHeight(250);
    settle();
    EXPECT_EQ(popup.height(), 250);
    EXPECT_EQ(popup.geometry().bottom() + 1, icon.top() - 6) << "its bottom left the icon";
}

// A tray that reports no icon: the pointer where the owner clicked stands in for it. Moving into
// the window, its content growing and the later corrections leave the window where it hung; the
// next showing hangs it from the pointer again.
TEST_F(Placing, WithoutAnIconTheWindowHangsFromThePointerOfItsShowing)
{
    icon = QRect();
    // The fallback anchor has no width and lies on the upper edge, so half the popup's width and
    // the gap of 6 are all there is to add.
    const auto under = [&](const QPoint &pointer) {
        return QPoint(pointer.x() - popupWidth / 2, available.top() + 6);
    };
    const QPoint clicked(available.center().x() - 60, available.top() + 3);
    QCursor::setPos(clicked);
    show();
    EXPECT_EQ(popup.pos(), under(clicked));

    // Off the window's centre by 30, so a placer that read the pointer again would visibly shift
    // the window.
    const QPoint inside = popup.geometry().center() + QPoint(30, 0);
    QCursor::setPos(inside);
    popup.content.setHeight(250);
    settle();
    time.advance(2s);
    settle();
    EXPECT_EQ(popup.pos(), under(clicked)) << "the window followed the pointer";

    popup.hide();
    const QPoint clickedAgain = clicked + QPoint(120, 0);
    QCursor::setPos(clickedAgain);
    show();
    EXPECT_EQ(popup.pos(), under(clickedAgain));
}

TEST(MenuPlacerWithoutTray, OnlyFitsTheWindow)
{
    VirtualTime time;
    Popup popup;
    popup.move(23, 45);
    // An empty function instead of an icon source: the height still goes from 120 to 150, but the
    // corner stays at (23, 45) even after all the times at which corrections come with an icon.
    new MenuPlacer(popup, popup.content, time, {});
    popup.show();
    QApplication::processEvents();
    time.runPosted();
    time.advance(2s);
    EXPECT_EQ(popup.geometry(), QRect(23, 45, popupWidth, 150));
}

} // namespace
