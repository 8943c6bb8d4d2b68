/*
 * Checks two ways of cutting text, and the reading and writing of ISO 8601 times. splitLines
 * breaks at several kinds of newline and drops empty pieces, while splitOn breaks only at the
 * given separator and keeps them, so that joining restores the text. Times are read strictly, with
 * a closing "Z" for UTC, and written in whole seconds.
 */
#include <gtest/gtest.h>

#include "core/Iso8601.h"
#include "core/Lines.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

using Lines = std::vector<std::string>;

TEST(SplitLines, BreaksAtEveryNewlineAndDropsEmptyLines)
{
    // The Unicode breaks U+0085, U+2028 and U+2029 are spelled in UTF-8. Their literals are split
    // because a following b, c or d would be read as part of the hex escape.
    const std::pair<std::string, Lines> cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\rb", {"a", "b"}},
        {"a\vb\fc", {"a", "b", "c"}},
        {"a\xC2\x85"
         "b\xE2\x80\xA8"
         "c\xE2\x80\xA9"
         "d",
         {"a", "b", "c", "d"}},
        {"\n\n", {}},
        {"", {}},
        {"one", {"one"}},
        {"caf\xC3\xA9\nx", {"caf\xC3\xA9", "x"}},
    };
    for (const auto &[text, lines] : cases) {
        EXPECT_EQ(splitLines(text), lines) << text;
    }
}

TEST(SplitOn, KeepsEveryPieceSoJoiningGivesTheTextBack)
{
    const std::pair<std::string, Lines> cases[] = {
        {"v=0\r\nm=video\r\n", {"v=0", "m=video", ""}},
        {"a\nb", {"a\nb"}},
        {"\r\n\r\n", {"", "", ""}},
        {"", {""}},
        {"a\r\r\nb", {"a\r", "b"}},
    };
    for (const auto &[text, pieces] : cases) {
        EXPECT_EQ(splitOn(text, "\r\n"), pieces);
        EXPECT_EQ(joinWith(splitOn(text, "\r\n"), "\r\n"), text);
    }
}

struct IsoCase
{
    const char *name;
    const char *text;
    // Empty means that the text must be refused.
    std::optional<std::int64_t> nanosecondsSinceEpoch;
};

class Iso8601 : public testing::TestWithParam<IsoCase>
{};

TEST_P(Iso8601, Reads)
{
    const IsoCase &c = GetParam();
    const auto time = parseIso8601(c.text);
    // A mismatch ends the test here, so an empty expected value is not dereferenced below.
    ASSERT_EQ(time.has_value(), c.nanosecondsSinceEpoch.has_value());
    if (time) {
        EXPECT_EQ(
            std::chrono::duration_cast<std::chrono::nanoseconds>(time->time_since_epoch()).count(),
            *c.nanosecondsSinceEpoch);
    }
}

// A signed 64-bit count of nanoseconds around 1970 reaches only from 1677 to 2262, so the years 1
// and 9999 must be refused, not wrapped into a wrong time.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    Iso8601,
    testing::Values(IsoCase{"epoch", "1970-01-01T00:00:00Z", 0},
                    IsoCase{"plain", "2026-12-16T13:12:02Z", 1797426722'000000000},
                    IsoCase{"fraction", "2026-12-16T13:12:02.25Z", 1797426722'250000000},
                    IsoCase{"nanoseconds", "1970-01-01T00:00:00.000000001Z", 1},
                    IsoCase{"leapDay", "2024-02-29T23:59:59Z", 1709251199'000000000},
                    IsoCase{"noLeapDay", "2023-02-29T00:00:00Z", std::nullopt},
                    IsoCase{"hour24", "2026-01-01T24:00:00Z", std::nullopt},
                    IsoCase{"month13", "2026-13-01T00:00:00Z", std::nullopt},
                    IsoCase{"noZone", "2026-01-01T00:00:00", std::nullopt},
                    IsoCase{"offset", "2026-01-01T00:00:00+01:00", std::nullopt},
                    IsoCase{"emptyFraction", "2026-01-01T00:00:00.Z", std::nullopt},
                    IsoCase{"spaceSeparator", "2026-01-01 00:00:00Z", std::nullopt},
                    IsoCase{"signInDigits", "2026-01-0+T00:00:00Z", std::nullopt},
                    IsoCase{"beforeTheClockRange", "0001-01-01T00:00:00Z", std::nullopt},
                    IsoCase{"afterTheClockRange", "9999-12-31T23:59:59Z", std::nullopt}),
    CaseName());

TEST(Iso8601Writing, WholeSecondsInUtcAndReadsBack)
{
    const SystemTime time = *parseIso8601("2026-12-16T13:12:02.999Z");
    EXPECT_EQ(formatIso8601(time), "2026-12-16T13:12:02Z");
    EXPECT_EQ(formatIso8601(*parseIso8601("1678-01-01T00:00:00Z")), "1678-01-01T00:00:00Z");
    // One millisecond before the epoch belongs to the second 23:59:59; cutting toward zero would
    // give 1970-01-01T00:00:00Z instead.
    EXPECT_EQ(formatIso8601(SystemTime{} - std::chrono::milliseconds(1)), "1969-12-31T23:59:59Z")
        << "the fraction is cut toward the past";
}

} // namespace
