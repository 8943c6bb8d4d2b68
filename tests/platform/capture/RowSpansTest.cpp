/*
 * Checks how drawn row ranges are gathered into a short sorted list of half-open spans, cut to the
 * picture's height. The table adds ranges in a given order and compares the resulting list; the
 * last test covers marking the whole picture and clearing it.
 */
#include <gtest/gtest.h>

#include "platform/capture/RowSpans.h"
#include "support/CaseName.h"

// GoogleTest finds this by argument-dependent lookup, so it stands beside RowSpan and not in the
// unnamed namespace.
void PrintTo(const RowSpan &span, std::ostream *out)
{
    *out << "[" << span.begin << ", " << span.end << ")";
}

namespace {

using testCases::PrintTo;

struct SpansCase
{
    std::string name;
    std::vector<RowSpan> added;
    std::vector<RowSpan> spans;
};

class RowSpansAdded : public testing::TestWithParam<SpansCase>
{};

// A picture 1000 rows high.
TEST_P(RowSpansAdded, AreReadAsTheseSpans)
{
    RowSpans rows(1000);
    for (const RowSpan &span : GetParam().added) {
        rows.add(span.begin, span.end);
    }
    EXPECT_EQ(rows.spans(), GetParam().spans);
}

// The 90 rows between spans are too many to join. In a picture of 1000 rows the first ten spans
// fit; later ones would lie outside.
std::vector<RowSpan> scattered(int count)
{
    std::vector<RowSpan> spans;
    for (int i = 0; i < count; ++i) {
        spans.push_back({i * 100, i * 100 + 10});
    }
    return spans;
}

// Spans up to 16 rows apart join: 110 to 126 does, 110 to 127 does not. In OneBridgesTwo the late
// [105, 305) overlaps both earlier spans and leaves [100, 310).
INSTANTIATE_TEST_SUITE_P(
    RowSpans,
    RowSpansAdded,
    testing::Values(
        SpansCase{"None", {}, {}},
        SpansCase{"KeptInOrder", {{500, 510}, {100, 110}}, {{100, 110}, {500, 510}}},
        SpansCase{"OverlappingJoin", {{100, 150}, {120, 200}}, {{100, 200}}},
        SpansCase{"WithinTheGapJoin", {{100, 110}, {126, 130}}, {{100, 130}}},
        SpansCase{"BeyondTheGapStayApart", {{100, 110}, {127, 130}}, {{100, 110}, {127, 130}}},
        SpansCase{"OneBridgesTwo", {{100, 110}, {300, 310}, {105, 305}}, {{100, 310}}},
        SpansCase{"InsideAnotherChangesNothing", {{100, 300}, {150, 160}}, {{100, 300}}},
        SpansCase{"CutToThePicture", {{-20, 10}, {990, 1200}}, {{0, 10}, {990, 1000}}},
        SpansCase{"OutsideOrEmptyAreNothing", {{1000, 1100}, {-50, 0}, {40, 40}}, {}},
        SpansCase{"AsManyAsAllowedStay",
                  scattered(RowSpans::mostSpans),
                  scattered(RowSpans::mostSpans)},
        SpansCase{"MoreBecomeTheWholePicture", scattered(RowSpans::mostSpans + 1), {{0, 1000}}}),
    CaseName());

TEST(RowSpans, AllIsTheWholePicture)
{
    RowSpans rows(732);
    EXPECT_FALSE(rows.all());
    rows.add(0, 700);
    EXPECT_FALSE(rows.all());
    rows.addAll();
    EXPECT_TRUE(rows.all());
    EXPECT_EQ(rows.spans(), (std::vector<RowSpan>{{0, 732}}));
    rows.clear();
    EXPECT_TRUE(rows.empty());
}

} // namespace
