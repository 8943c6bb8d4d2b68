/*
 * Checks how an event is built from time points, written to JSON, read back, and picked as one
 * that can be joined soon. The expected texts and limits are worked out from one fixed noon, and
 * joinable() gets that moment as an argument, so the clock of the machine plays no part. The first
 * tests follow an event from the constructor through toJson() to fromJson(); the constructor
 * tidies its input, while decoding does not. The last ones give joinable() a single event per
 * rule, then one list for order and limit.
 */
#include <gtest/gtest.h>

#include "TolvoKit/AgendaEvent.h"
#include "core/Text.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono;
using testCases::PrintTo;

// sys_days counts from midnight UTC, so this is 2026-03-02T12:00:00Z whatever the local time zone.
const SystemTime noon = SystemTime(sys_days(year(2026) / 3 / 2)) + 12h;
constexpr std::string_view zoomLink = "https://zoom.us/j/123";

AgendaEvent meeting(SystemTime start, SystemTime end, std::string url = std::string(zoomLink))
{
    return AgendaEvent("Standup", start, end, false, std::move(url));
}

TEST(AgendaEvent, InitializerWritesTheDateFormAndCutsTheTitle)
{
    // The start goes in as 12:00:05.678 and is stored as text in whole seconds, so startDate()
    // gives back noon + 5s and not the time passed in.
    const AgendaEvent event("Review", noon + 5s + 678ms, noon + 1h, false, "link");
    EXPECT_EQ(event.start, "2026-03-02T12:00:05Z") << "no fraction of a second";
    EXPECT_EQ(event.end, "2026-03-02T13:00:00Z");
    EXPECT_EQ(event.startDate(), noon + 5s);
    EXPECT_EQ(event.url, "link");

    std::string title;
    for (int i = 0; i < 250; ++i) {
        title += "e\xCC\x81"; // one character of two scalars
    }
    // The cut counts characters as a reader sees them: 250 of them take 750 bytes, and the 200
    // kept take 600. A cut by bytes or by scalars would leave a shorter title or split a letter
    // from its accent.
    const AgendaEvent longer(title, noon, noon, true, "link");
    EXPECT_EQ(graphemeCount(longer.title), 200u);
    EXPECT_EQ(longer.title, title.substr(0, 200 * 3));
}

TEST(AgendaEvent, EncodesFiveKeysAndDecodesBackEqual)
{
    const AgendaEvent event("Review", noon, noon + 30min, true, std::string(zoomLink));
    const Json json = event.toJson();
    EXPECT_EQ(json,
              Json::parse(
                  R"({"title":"Review","start":"2026-03-02T12:00:00Z",)"
                  R"("end":"2026-03-02T12:30:00Z","allDay":true,"url":"https://zoom.us/j/123"})"));
    EXPECT_EQ(AgendaEvent::fromJson(json), event);
}

TEST(AgendaEvent, DecodingTakesTheValuesAsTheyStand)
{
    Json json = meeting(noon, noon + 1h).toJson();
    // None of these could come from the constructor: a title over 200 characters, a start that is
    // no date, and a sixth key. Decoding accepts all three, and the bad start only shows when
    // startDate() is asked for it.
    json["title"] = std::string(250, 't');
    json["start"] = "not a date";
    json["extra"] = Json::array({1, 2});
    const auto event = AgendaEvent::fromJson(json);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->title.size(), 250u) << "a decoded title is kept whole";
    EXPECT_EQ(event->start, "not a date");
    EXPECT_EQ(event->startDate(), std::nullopt);

    for (const char *key : {"title", "start", "end", "allDay", "url"}) {
        // Both objects are made afresh in each round, so only the key under test is at fault.
        Json missing = meeting(noon, noon + 1h).toJson();
        missing.erase(key);
        EXPECT_EQ(AgendaEvent::fromJson(missing), std::nullopt) << "without " << key;
        Json wrong = meeting(noon, noon + 1h).toJson();
        // The text "true" is wrong for a boolean, and the number 1 is wrong for the four text
        // fields. The string_view makes this compare characters; two char pointers would compare
        // addresses.
        wrong[key] = key == std::string_view("allDay") ? Json("true") : Json(1);
        EXPECT_EQ(AgendaEvent::fromJson(wrong), std::nullopt) << "wrong kind under " << key;
    }
    EXPECT_EQ(AgendaEvent::fromJson(Json::array()), std::nullopt);
}

TEST(AgendaEvent, ReadsOnlyItsOwnDateForm)
{
    EXPECT_EQ(AgendaEvent::readDate("2026-03-02T12:00:00Z"), noon);
    // Each text misses the form in one respect: a fraction, a dot without digits, a numeric
    // offset, no zone, a space for the T, a day February does not have, and no time at all.
    for (const char *text : {"2026-03-02T12:00:05.678Z",
                             "2026-03-02T12:00:00.Z",
                             "2026-03-02T12:00:00+00:00",
                             "2026-03-02T12:00:00",
                             "2026-03-02 12:00:00Z",
                             "2026-02-30T12:00:00Z",
                             "2026-03-02"}) {
        EXPECT_EQ(AgendaEvent::readDate(text), std::nullopt) << text;
    }
}

struct JoinableCase
{
    std::string name;
    AgendaEvent event;
    bool kept;
};

class AgendaJoinable : public testing::TestWithParam<JoinableCase>
{};

// In seconds: 12 hours, so with noon as the present the window ends at midnight.
constexpr double window = 43200;

TEST_P(AgendaJoinable, KeepsMeetingsThatCanBeJoinedSoon)
{
    // The limit of 3 is above the one event given, so an empty result comes from the rules and not
    // from the limit.
    const std::vector<AgendaEvent> kept =
        AgendaEvent::joinable({GetParam().event}, noon, window, 3);
    EXPECT_EQ(kept.size(), GetParam().kept ? 1u : 0u);
}

// Overwrites the text after construction, because the constructor takes a time point and would
// write it in the readable form.
AgendaEvent withStart(std::string start)
{
    AgendaEvent event = meeting(noon, noon + 1h);
    event.start = std::move(start);
    return event;
}

// Both limits are strict. An end at 12:00:01 is still running while one at 12:00:00 is over, and a
// start at 23:59:59 is inside the window while one at midnight is not. The start with a fraction
// would fit by its time; it is dropped because its text cannot be read.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    AgendaJoinable,
    testing::Values(
        JoinableCase{"running", meeting(noon - 1h, noon + 1s), true},
        JoinableCase{"endsAtNow", meeting(noon - 1h, noon), false},
        JoinableCase{"startsJustInsideTheWindow", meeting(noon + 12h - 1s, noon + 13h), true},
        JoinableCase{"startsAtTheWindowsEnd", meeting(noon + 12h, noon + 13h), false},
        JoinableCase{"allDay",
                     AgendaEvent("Offsite", noon - 1h, noon + 1h, true, "https://zoom.us/j/1"),
                     false},
        JoinableCase{"foreignLink", meeting(noon, noon + 1h, "https://example.com/j/1"), false},
        JoinableCase{"httpLink", meeting(noon, noon + 1h, "http://zoom.us/j/1"), false},
        JoinableCase{"unreadableStart", withStart("soon"), false},
        JoinableCase{"startWithFraction", withStart("2026-03-02T12:00:05.678Z"), false}),
    CaseName());

TEST(AgendaJoinable, GivesTheFirstOnesInListOrderUpToTheLimit)
{
    // The starts are out of order on purpose: the result follows the list (+3h, +1h, +2h) and is
    // not sorted. The meeting that is over does not use up one of the three places.
    const std::vector<AgendaEvent> events = {
        meeting(noon + 3h, noon + 4h),
        meeting(noon - 2h, noon - 1h), // over
        meeting(noon + 1h, noon + 2h),
        meeting(noon + 2h, noon + 3h),
        meeting(noon + 4h, noon + 5h),
    };
    EXPECT_EQ(AgendaEvent::joinable(events, noon, window, 3),
              (std::vector{events[0], events[2], events[3]}));
    EXPECT_EQ(AgendaEvent::joinable(events, noon, window, 0), std::vector<AgendaEvent>{});
    EXPECT_EQ(AgendaEvent::joinable(events, noon, window, 10).size(), 4u);
}

} // namespace
