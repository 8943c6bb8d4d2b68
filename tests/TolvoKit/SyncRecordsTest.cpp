/*
 * Checks how three record types, PushResult, PairedScreen and LinkedMac, turn into JSON and back.
 * Text goes through read, which parses it and hands the value to the record's own fromJson, so a
 * refusal shows up as an empty optional that can be compared with an expected one. Two tables of
 * named cases drive the reading tests, and the plain tests cover writing, dates and equality. The
 * cases keep apart an optional field that is absent or null, one that is present, and one of the
 * wrong kind, which refuses the record.
 */
#include <gtest/gtest.h>

#include "TolvoKit/LinkedMac.h"
#include "TolvoKit/PairedScreen.h"
#include "TolvoKit/PushResult.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono;
using testCases::PrintTo;

// Takes midnight UTC of the civil date through sys_days and adds the time of day, so no local time
// zone enters: utc(2025, 1, 2, 3, 4, 5) is 2025-01-02T03:04:05Z.
SystemTime utc(int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0)
{
    return SystemTime(sys_days(year(y) / month(m) / day(d))) + hours(h) + minutes(min) + seconds(s);
}

template<class Record>
std::optional<Record> read(std::string_view text)
{
    return Record::fromJson(Json::parse(text));
}

// One reading of a record's JSON: accepted or not, and what it reads as.
struct PushCase
{
    std::string name;
    std::string json;
    std::optional<PushResult> expected;
};

class PushResultReading : public testing::TestWithParam<PushCase>
{};

TEST_P(PushResultReading, IsStrictAboutKinds)
{
    EXPECT_EQ(read<PushResult>(GetParam().json), GetParam().expected) << GetParam().json;
}

const PairedScreen garage{.id = "garage", .paired = "2025-01-02T03:04:05Z"};

// Null counts as absent for the optional fields but not for ok, which must be a real boolean.
// Counts are judged by token, not by value: 1.0 is refused although it is whole.
// 9223372036854775807, the largest signed 64-bit number, is accepted and one more is refused. An
// empty screens list stays distinct from no list, an unknown key such as extra is ignored, and one
// screen without paired refuses the entire result.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    PushResultReading,
    testing::Values(
        PushCase{"okAlone", R"({"ok":true})", PushResult{.ok = true}},
        PushCase{"okFalse", R"({"ok":false})", PushResult{.ok = false}},
        PushCase{"everyField",
                 R"({"ok":true,"received":4,"kept":3,"withLink":2,"carJoins":9,)"
                 R"("screens":[{"id":"garage","paired":"2025-01-02T03:04:05Z"}],"extra":[1]})",
                 PushResult{.ok = true,
                            .received = 4,
                            .kept = 3,
                            .withLink = 2,
                            .carJoins = 9,
                            .screens = std::vector{garage}}},
        PushCase{"nullsAreAbsent",
                 R"({"ok":true,"received":null,"screens":null})",
                 PushResult{.ok = true}},
        PushCase{"emptyScreensArePresent",
                 R"({"ok":true,"screens":[]})",
                 PushResult{.ok = true, .screens = std::vector<PairedScreen>{}}},
        PushCase{"largestWholeNumber",
                 R"({"ok":true,"kept":9223372036854775807})",
                 PushResult{.ok = true, .kept = 9223372036854775807}},
        PushCase{"withoutOk", R"({"received":1})", std::nullopt},
        PushCase{"okNull", R"({"ok":null})", std::nullopt},
        PushCase{"okAsNumber", R"({"ok":1})", std::nullopt},
        PushCase{"okAsText", R"({"ok":"true"})", std::nullopt},
        PushCase{"fraction", R"({"ok":true,"received":1.5})", std::nullopt},
        PushCase{"wholeFloatToken", R"({"ok":true,"received":1.0})", std::nullopt},
        PushCase{"beyondSixtyFourBits", R"({"ok":true,"kept":9223372036854775808})", std::nullopt},
        PushCase{"numberAsText", R"({"ok":true,"withLink":"2"})", std::nullopt},
        PushCase{"screensNotAList", R"({"ok":true,"screens":{}})", std::nullopt},
        PushCase{"oneScreenUnreadable",
                 R"({"ok":true,"screens":[{"id":"a","paired":"x"},{"id":"b"}]})",
                 std::nullopt},
        PushCase{"notAnObject", R"([{"ok":true}])", std::nullopt}),
    CaseName());

struct ScreenCase
{
    std::string name;
    std::string json;
    std::optional<PairedScreen> expected;
};

class PairedScreenReading : public testing::TestWithParam<ScreenCase>
{};

TEST_P(PairedScreenReading, IsStrictAboutKinds)
{
    EXPECT_EQ(read<PairedScreen>(GetParam().json), GetParam().expected) << GetParam().json;
}

// Reading does not check that paired is a date, so p is accepted. A missing or null lastOpened
// reads as absent, but a number there refuses the screen.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    PairedScreenReading,
    testing::Values(
        ScreenCase{"required", R"({"id":"garage","paired":"2025-01-02T03:04:05Z"})", garage},
        ScreenCase{"lastOpened",
                   R"({"id":"a","paired":"p","lastOpened":"o"})",
                   PairedScreen{.id = "a", .paired = "p", .lastOpened = "o"}},
        ScreenCase{"lastOpenedNull",
                   R"({"id":"a","paired":"p","lastOpened":null})",
                   PairedScreen{.id = "a", .paired = "p"}},
        ScreenCase{"lastOpenedANumber", R"({"id":"a","paired":"p","lastOpened":5})", std::nullopt},
        ScreenCase{"withoutPaired", R"({"id":"a"})", std::nullopt},
        ScreenCase{"idNull", R"({"id":null,"paired":"p"})", std::nullopt}),
    CaseName());

TEST(PairedScreen, WritesBackItsTextsAndLeavesAbsentFieldsOut)
{
    // The +00:00 offset and the milliseconds must come back exactly as read; writing the same
    // instant with Z would fail the comparison. The null lastOpened must vanish rather than be
    // written as null.
    const auto screen = read<PairedScreen>(
        R"({"id":"a","paired":"2025-01-02T03:04:05.678+00:00","lastOpened":null})");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->toJson(),
              Json::parse(R"({"id":"a","paired":"2025-01-02T03:04:05.678+00:00"})"));

    const PairedScreen opened{.id = "a", .paired = "p", .lastOpened = "o"};
    EXPECT_EQ(PairedScreen::fromJson(opened.toJson()), opened);
    EXPECT_NE(opened, (PairedScreen{.id = "a", .paired = "p"})) << "absent never equals present";
}

TEST(PairedScreen, ReadsItsDatesWithAndWithoutAFraction)
{
    const auto dateOf = [](std::string text) {
        return PairedScreen{.id = "a", .paired = std::move(text)}.pairedDate();
    };
    EXPECT_EQ(dateOf("2025-01-02T03:04:05Z"), utc(2025, 1, 2, 3, 4, 5));
    EXPECT_EQ(dateOf("2025-01-02T03:04:05.678Z"), utc(2025, 1, 2, 3, 4, 5) + 678ms);
    EXPECT_EQ(dateOf("2025-01-02"), std::nullopt);

    PairedScreen screen{.id = "a", .paired = "2025-01-02T03:04:05Z"};
    EXPECT_EQ(screen.lastOpenedDate(), std::nullopt);
    // The accessor follows the current text, so its answer changes with each assignment. The .5 is
    // a fraction of a second, 500 ms, not 5 ms.
    screen.lastOpened = "2025-01-03T00:00:00.5Z";
    EXPECT_EQ(screen.lastOpenedDate(), utc(2025, 1, 3) + 500ms);
    screen.lastOpened = "yesterday";
    EXPECT_EQ(screen.lastOpenedDate(), std::nullopt);
}

TEST(PushResult, WritesOnlyWhatIsPresent)
{
    EXPECT_EQ(PushResult{.ok = true}.toJson(), Json::parse(R"({"ok":true})"));
    // received is zero yet present. If the writer dropped zeros, it would read back as absent and
    // the round trip would no longer be equal.
    const PushResult full{.ok = false,
                          .received = 0,
                          .kept = 1,
                          .withLink = 2,
                          .carJoins = 3,
                          .screens = std::vector{garage}};
    EXPECT_EQ(PushResult::fromJson(full.toJson()), full);
    EXPECT_NE(full,
              (PushResult{.ok = false, .received = 0, .kept = 1, .withLink = 2, .carJoins = 3}));
}

TEST(LinkedMac, KeepsItsTimeAsSecondsSince2001)
{
    const auto epoch = read<LinkedMac>(R"({"id":"m","name":"Studio","linked":0})");
    ASSERT_TRUE(epoch);
    EXPECT_EQ(epoch->linked, utc(2001, 1, 1));

    // The 25 years from 2001 to 2026 hold 9131 days, six of them leap days, and 9131 times 86400
    // is 788918400. The added .25 therefore lands 250 ms into 2026.
    const auto fraction = read<LinkedMac>(R"({"id":"m","name":"Studio","linked":788918400.25})");
    ASSERT_TRUE(fraction);
    EXPECT_EQ(fraction->linked, utc(2026, 1, 1) + 250ms);

    const LinkedMac mac("m", "Studio", utc(2026, 1, 1) + 123456us);
    EXPECT_EQ(mac.toJson()["linked"], Json(788918400.123456));
    EXPECT_EQ(LinkedMac::fromJson(mac.toJson()), mac) << "a stored Mac reads back equal";
}

TEST(LinkedMac, ReadsBackEveryMicrosecond)
{
    // Seconds are stored as a double, whose spacing grows with the distance from 2001. At 2130 the
    // value is about 4.07e9, where neighbouring doubles lie about 0.48 us apart, so the stored
    // value can be off by 0.24 us. Rounding to the nearest microsecond recovers the original;
    // cutting off the fraction could lose one.
    for (const SystemTime day : {utc(2001, 1, 1), utc(2026, 6, 1), utc(2130, 1, 1)}) {
        for (std::int64_t us = 0; us < 1'000'000; us += 997) {
            const LinkedMac mac("m", "Studio", day + microseconds(us));
            ASSERT_EQ(LinkedMac::fromJson(mac.toJson()), mac) << us << " us";
        }
    }
}

TEST(LinkedMac, LeavesAnAbsentTimeOut)
{
    const auto mac = read<LinkedMac>(R"({"id":"m","name":"Studio","linked":null,"x":1})");
    ASSERT_TRUE(mac);
    EXPECT_EQ(mac->linked, std::nullopt);
    EXPECT_EQ(mac->toJson(), Json::parse(R"({"id":"m","name":"Studio"})"));
    EXPECT_EQ(*mac, LinkedMac("m", "Studio"));
    EXPECT_NE(*mac, LinkedMac("m", "Studio", utc(2001, 1, 1)));
}

TEST(LinkedMac, RefusesWhatIsNotAMac)
{
    // The last three times are numbers, but too far from 2001 to accept. 5e9 seconds is about 158
    // years, so 2159 is refused, while 2130, at about 4.07e9, has to read back in the test above.
    // An upper limit has to stay between the two.
    for (const char *json : {R"({"id":"m"})",
                             R"({"id":"m","name":7})",
                             R"({"name":"Studio"})",
                             R"({"id":"m","name":"Studio","linked":"2026-01-01T00:00:00Z"})",
                             R"({"id":"m","name":"Studio","linked":1e300})",
                             R"({"id":"m","name":"Studio","linked":5e9})",
                             R"({"id":"m","name":"Studio","linked":-1e12})"}) {
        EXPECT_EQ(read<LinkedMac>(json), std::nullopt) << json;
    }
}

} // namespace
