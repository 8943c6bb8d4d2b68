/*
 * Checks how a string of command letters and a flat list of numbers become a QPainterPath, then
 * checks the word mark's stored outlines with the same function. The table from pathCases feeds
 * GlyphPaths, which compares each result element by element with a path drawn directly through Qt.
 * The WordMark tests first match the commands to their number arrays, then test that the letters
 * keep to their places. Badge letters are measured from the badge's own corner, white letters from
 * the corner of the whole mark.
 */
#include <cmath>
#include <string_view>
#include <vector>

#include <QPainterPath>
#include <QPainterPathStroker>

#include <gtest/gtest.h>

#include "PendrowelDisplay/kit/LogoGlyphs.h"
#include "PendrowelDisplay/kit/WordMarkOutlines.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

// The expected path is given in final coordinates, after scaling, so it does not depend on the
// function being tested.
struct PathCase
{
    std::string name;
    std::string commands;
    std::vector<double> numbers;
    qreal unit;
    QPainterPath expected;
};

// Lets a path be built inside the table's initialiser, where separate statements have no place.
QPainterPath drawn(const std::function<void(QPainterPath &)> &draw)
{
    QPainterPath path;
    draw(path);
    return path;
}

std::vector<PathCase> pathCases()
{
    return {
        {"EmptyIsEmpty", "", {}, 1, {}},
        {"ClosedTriangleScaledByTheUnit",
         "MLLZ",
         {0, 0, 10, 0, 10, 10},
         2,
         drawn([](QPainterPath &p) {
             // The unit multiplies every number: 10 becomes 20.
             p.moveTo(0, 0);
             p.lineTo(20, 0);
             p.lineTo(20, 20);
             p.closeSubpath();
         })},
        {"QuadraticTakesItsControlPointFirst",
         "MQ",
         {0, 0, 5, 10, 10, 0},
         1,
         drawn([](QPainterPath &p) {
             p.moveTo(0, 0);
             // Of the numbers after M, 5, 10 is the control point and 10, 0 the end.
             p.quadTo(5, 10, 10, 0);
         })},
        {"CubicTakesBothControlPointsFirst",
         "MC",
         {0, 0, 1, 4, 6, 4, 7, 0},
         0.5,
         drawn([](QPainterPath &p) {
             p.moveTo(0, 0);
             // Halved by the unit: controls 1, 4 and 6, 4 become 0.5, 2 and 3, 2, and the end 7, 0
             // becomes 3.5, 0.
             p.cubicTo(0.5, 2, 3, 2, 3.5, 0);
         })},
        {"LowerCaseAndSpacesCloseWithoutNumbers",
         "MLm L Z",
         {0, 0, 10, 0, 10, 10},
         1,
         drawn([](QPainterPath &p) {
             // The m and both spaces act like Z: each closes the subpath and takes no numbers. So
             // 10, 10 is still there for the second L.
             p.moveTo(0, 0);
             p.lineTo(10, 0);
             p.closeSubpath();
             p.closeSubpath();
             p.lineTo(10, 10);
             p.closeSubpath();
             p.closeSubpath();
         })},
        {"ACommandShortOfNumbersEndsThePath",
         "MLQL",
         {0, 0, 10, 0, 5, 5, 10},
         1,
         drawn([](QPainterPath &p) {
             // M and L use four of the seven numbers. Q needs four and finds three, so the path
             // stops there; the last L is not drawn although two numbers would do for it.
             p.moveTo(0, 0);
             p.lineTo(10, 0);
         })},
    };
}

class GlyphPaths : public testing::TestWithParam<PathCase>
{};

TEST_P(GlyphPaths, FollowTheirCommands)
{
    const QPainterPath path =
        LogoGlyphs::path(GetParam().commands, GetParam().numbers, GetParam().unit);
    const QPainterPath &expected = GetParam().expected;

    // Fatal, because the loop uses one index for both paths.
    ASSERT_EQ(path.elementCount(), expected.elementCount());
    for (int i = 0; i < path.elementCount(); ++i) {
        EXPECT_EQ(path.elementAt(i).type, expected.elementAt(i).type) << "element " << i;
        EXPECT_NEAR(path.elementAt(i).x, expected.elementAt(i).x, 1e-9) << "element " << i;
        EXPECT_NEAR(path.elementAt(i).y, expected.elementAt(i).y, 1e-9) << "element " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(LogoGlyphs, GlyphPaths, testing::ValuesIn(pathCases()), CaseName());

TEST(LogoGlyphs, AQuadraticCurvesTowardsItsControlPoint)
{
    const std::vector<double> numbers{0, 0, 5, 10, 10, 0};
    const QPainterPath path = LogoGlyphs::path("MQ", numbers, 1);

    EXPECT_EQ(path.currentPosition(), QPointF(10, 0));
    // Half way along, the curve is at a quarter of each end plus half the control point: y = 0.5 *
    // 10 = 5. It bends towards the control point without touching it.
    EXPECT_NEAR(path.pointAtPercent(0.5).x(), 5, 1e-6);
    EXPECT_NEAR(path.pointAtPercent(0.5).y(), 5, 1e-6);
}

// How many numbers a command string takes.
std::size_t numbersTaken(std::string_view commands)
{
    std::size_t count = 0;
    for (const char command : commands) {
        // Must agree with what the path function consumes; any other character closes and counts
        // as zero.
        count += command == 'M' || command == 'L' ? 2 : command == 'Q' ? 4 : command == 'C' ? 6 : 0;
    }
    return count;
}

// The word mark's ring as drawn (64 across at 10, 10, 15 thick, round caps) and its badge.
QPainterPath ring()
{
    const QRectF square(10, 10, 64, 64);
    QPainterPath arc;
    // Qt measures arc angles anticlockwise from the right. From 35 over 290 degrees the arc ends
    // at 325, which leaves a gap of 70 degrees centred on the right.
    arc.arcMoveTo(square, 35);
    arc.arcTo(square, 35, 290);
    QPainterPathStroker stroker;
    // Half the width lies on each side of the arc, so the ring's outer edge runs from 2.5 to 81.5.
    stroker.setWidth(15);
    stroker.setCapStyle(Qt::RoundCap);
    return stroker.createStroke(arc);
}

TEST(WordMark, ConstantsUseTheirArraysExactly)
{
    // Too few numbers would cut the outline short without an error, and spare ones would mean that
    // commands and numbers no longer belong together.
    EXPECT_EQ(numbersTaken(WordMarkOutlines::whiteCommands), WordMarkOutlines::whiteNumbers.size());
    EXPECT_EQ(numbersTaken(WordMarkOutlines::badgeCommands), WordMarkOutlines::badgeNumbers.size());
}

TEST(WordMark, BadgeLettersStayOnTheBadge)
{
    const QPainterPath letters =
        LogoGlyphs::path(WordMarkOutlines::badgeCommands, WordMarkOutlines::badgeNumbers, 1);

    ASSERT_FALSE(letters.isEmpty());
    EXPECT_TRUE(QRectF(0, 0, 84, 49.6).contains(letters.boundingRect()));
}

TEST(WordMark, WhiteLettersStayClearOfRingAndBadge)
{
    const QPainterPath letters =
        LogoGlyphs::path(WordMarkOutlines::whiteCommands, WordMarkOutlines::whiteNumbers, 1);
    QPainterPath badge;
    // The badge's place in the whole mark: its right edge is at 90 + 84 = 174, and its middle at
    // 17.2 + 24.8 = 42, half the height of 84.
    badge.addRect(90, 17.2, 84, 49.6);

    // An empty path passes by the first test, since QRectF::contains is false for a null
    // rectangle.
    EXPECT_TRUE(letters.isEmpty() || QRectF(0, 0, 174, 84).contains(letters.boundingRect()));
    EXPECT_FALSE(letters.intersects(ring()));
    EXPECT_FALSE(letters.intersects(badge));
}

} // namespace
