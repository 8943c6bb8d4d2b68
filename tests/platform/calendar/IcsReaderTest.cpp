// The iCalendar reader on its own: small texts, read over a span of two days from Wednesday
// 2026-03-25 12:00 UTC, with New York as the owner's zone.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Iso8601.h"
#include "platform/calendar/IcsReader.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

// The literal has to parse, because the result is dereferenced without a check while the globals
// are being initialised. `to` is computed from this value, so it has to stay defined after it in
// this file.
const SystemTime from = *parseIso8601("2026-03-25T12:00:00Z");
const SystemTime to = from + std::chrono::hours(48);

// The owner's address is given in mixed case, which the attendee test relies on to show that case
// is ignored. New York is at UTC-4 on these dates, so local midnight appears as 04:00Z in the
// expected results.
std::vector<CalendarEvent> read(const std::string &text)
{
    return IcsReader::read(text, from, to, {"Owner@Example.com"}, QTimeZone("America/New_York"));
}

// `events` must be empty or end with a line break, because the closing line is appended straight
// after it. Calling this twice and joining the results gives a text with two complete calendars.
std::string calendar(const std::string &events)
{
    return "BEGIN:VCALENDAR\nVERSION:2.0\n" + events + "END:VCALENDAR\n";
}

// Each event gets the same UID, so an event with a RECURRENCE-ID counts as a changed occurrence of
// the series beside it in the same calendar. `lines` must end with a line break, or END:VEVENT
// would run into the last property.
std::string event(const std::string &lines)
{
    return "BEGIN:VEVENT\nUID:u\n" + lines + "END:VEVENT\n";
}

// "title start end" per event read, in order; "-" for no title.
std::vector<std::string> summary(const std::vector<CalendarEvent> &events)
{
    std::vector<std::string> lines;
    for (const CalendarEvent &e : events) {
        // A missing title becomes "-", while an empty one leaves the line starting with a space,
        // so the two cases stay distinguishable in the expected text.
        lines.push_back(e.title.value_or("-") + " " + formatIso8601(e.start) + " "
                        + formatIso8601(e.end));
    }
    return lines;
}

struct TextCase
{
    std::string name;
    std::string text;
    // The expected lines in the order the reader returns them, which need not be the order of
    // their start times; empty when nothing may be read.
    std::vector<std::string> read;
};

class Text : public testing::TestWithParam<TextCase>
{};

// Whole vectors are compared, so an extra event, a missing one or a changed order fails the case
// as much as a wrong time does.
TEST_P(Text, ReadsAsTheAgendaNeedsIt)
{
    EXPECT_EQ(summary(read(GetParam().text)), GetParam().read);
}

// An hour wholly inside the span, for cases that are about something other than time. It ends with
// a line break, so more properties can follow it directly.
const std::string oneHour = "DTSTART:20260325T140000Z\nDTEND:20260325T150000Z\n";

// Both ends of the span are exclusive for touching events: one that ends at 12:00Z on the 25th or
// starts at 12:00Z on the 27th is left out. A floating 15:00 is 19:00Z in New York, but 14:00Z in
// the Windows zone, which is at UTC+1 on that day. In the daily series, the 25th is replaced by
// the moved event, the 26th at 14:00Z is excluded while the added 20:00Z stays, and the 27th at
// 14:00Z is past the span. The earliest time is rounded up to a whole second, since rounding down
// could pass below the clock's minimum.
INSTANTIATE_TEST_SUITE_P(
    IcsReader,
    Text,
    testing::Values(
        TextCase{"AnEventInTheSpan",
                 calendar(event("SUMMARY:Call\n" + oneHour)),
                 {"Call 2026-03-25T14:00:00Z 2026-03-25T15:00:00Z"}},
        TextCase{"NotACalendar", "This is not a calendar\n\xff\xfe garbage\n", {}},
        TextCase{"Nothing", "", {}},
        TextCase{"TextAfterANulIsNotRead",
                 calendar(event("SUMMARY:Call\n" + oneHour)) + std::string(1, '\0')
                     + calendar(event("SUMMARY:Hidden\n" + oneHour)),
                 {"Call 2026-03-25T14:00:00Z 2026-03-25T15:00:00Z"}},
        TextCase{"NoStartCannotBePlaced",
                 calendar(event("SUMMARY:Call\nDTEND:20260325T150000Z\n")),
                 {}},
        TextCase{"AnEndBeforeTheStartIsAnInstant",
                 calendar(event("SUMMARY:Back\nDTSTART:20260325T140000Z\n"
                                "DTEND:20260325T130000Z\n")),
                 {"Back 2026-03-25T14:00:00Z 2026-03-25T14:00:00Z"}},
        TextCase{"ANegativeDurationIsAnInstant",
                 calendar(event("SUMMARY:Back\nDTSTART:20260325T140000Z\nDURATION:-PT1H\n")),
                 {"Back 2026-03-25T14:00:00Z 2026-03-25T14:00:00Z"}},
        TextCase{"EndedAsTheSpanBegins",
                 calendar(event("SUMMARY:Over\nDTSTART:20260325T110000Z\n"
                                "DTEND:20260325T120000Z\n")),
                 {}},
        TextCase{"BeginsAsTheSpanEnds",
                 calendar(event("SUMMARY:Later\nDTSTART:20260327T120000Z\n"
                                "DTEND:20260327T130000Z\n")),
                 {}},
        TextCase{"BadBytesBecomeReplacementCharacters",
                 calendar(event("SUMMARY:Caf\xe9 chat\n" + oneHour)),
                 {"Caf\uFFFD chat 2026-03-25T14:00:00Z 2026-03-25T15:00:00Z"}},
        TextCase{"AnEmptyTitleIsATitle",
                 calendar(event("SUMMARY:\n" + oneHour)),
                 {" 2026-03-25T14:00:00Z 2026-03-25T15:00:00Z"}},
        TextCase{"NoTitle",
                 calendar(event(oneHour)),
                 {"- 2026-03-25T14:00:00Z 2026-03-25T15:00:00Z"}},
        TextCase{"ADateIsAWholeLocalDay",
                 calendar(event("SUMMARY:Offsite\nDTSTART;VALUE=DATE:20260326\n")),
                 {"Offsite 2026-03-26T04:00:00Z 2026-03-27T04:00:00Z"}},
        TextCase{"AFloatingTimeIsLocal",
                 calendar(event("SUMMARY:Review\nDTSTART:20260326T150000\nDURATION:PT45M\n")),
                 {"Review 2026-03-26T19:00:00Z 2026-03-26T19:45:00Z"}},
        TextCase{"AnUnknownZoneIsLocal",
                 calendar(event("SUMMARY:Review\nDTSTART;TZID=Nowhere/Atlantis:20260326T150000\n"
                                "DURATION:PT45M\n")),
                 {"Review 2026-03-26T19:00:00Z 2026-03-26T19:45:00Z"}},
        TextCase{"AWindowsZoneName",
                 calendar(event("SUMMARY:Review\n"
                                "DTSTART;TZID=W. Europe Standard Time:20260326T150000\n"
                                "DURATION:PT45M\n")),
                 {"Review 2026-03-26T14:00:00Z 2026-03-26T14:45:00Z"}},
        TextCase{"ExcludedAndMovedOccurrences",
                 calendar(event("SUMMARY:Daily\nDTSTART:20260325T140000Z\nDURATION:PT15M\n"
                                "RRULE:FREQ=DAILY;COUNT=5\nEXDATE:20260326T140000Z\n"
                                "RDATE:20260326T200000Z\n")
                          + event("RECURRENCE-ID:20260325T140000Z\nSUMMARY:Moved\n"
                                  "DTSTART:20260325T160000Z\nDURATION:PT15M\n")),
                 {"Daily 2026-03-26T20:00:00Z 2026-03-26T20:15:00Z",
                  "Moved 2026-03-25T16:00:00Z 2026-03-25T16:15:00Z"}},
        TextCase{"SeveralCalendarsInOneText",
                 calendar(event("SUMMARY:One\n" + oneHour))
                     + calendar(event("SUMMARY:Two\n" + oneHour)),
                 {"One 2026-03-25T14:00:00Z 2026-03-25T15:00:00Z",
                  "Two 2026-03-25T14:00:00Z 2026-03-25T15:00:00Z"}},
        TextCase{"AYearBeforeTheClockIsHeldAtItsEdge",
                 calendar(event("SUMMARY:Old\nDTSTART:00260302T140000Z\n"
                                "DTEND:20260326T141500Z\n")),
                 {"Old "
                  + formatIso8601(SystemTime(std::chrono::ceil<std::chrono::seconds>(
                      SystemTime::min().time_since_epoch())))
                  + " 2026-03-26T14:15:00Z"}}),
    CaseName());

// A rule that never ends gives at most the reader's bound of occurrences, the earliest ones.
TEST(IcsReader, ARuleWithoutEndIsBounded)
{
    // The rule starts twelve hours before the span, so 720 occurrences end by 12:00Z and must not
    // use up the bound. The span itself has room for 2880 one-minute occurrences, so it is the
    // bound that ends the list.
    const std::vector<CalendarEvent> events =
        read(calendar(event("DTSTART:20260325T000000Z\nDURATION:PT1M\nRRULE:FREQ=MINUTELY\n")));
    // Stops the test here on a wrong count, because front() and back() on an empty vector are
    // undefined.
    ASSERT_EQ(events.size(), IcsReader::maxOccurrences);
    EXPECT_EQ(events.front().start, from);
    // Minutes 0 to 999 are a thousand occurrences without a gap, so this also ties the test to a
    // bound of 1000.
    EXPECT_EQ(events.back().start, from + std::chrono::minutes(999));
}

TEST(IcsReader, TheOwnerIsAnAttendeeAtOneOfTheirAddressesInAnyCase)
{
    // The second attendee differs from the owner's address only in case, in the scheme as well.
    // The third merely begins with that address, so a prefix comparison would wrongly take it for
    // the owner.
    const std::vector<CalendarEvent> events =
        read(calendar(event("SUMMARY:Sync\nSTATUS:CANCELLED\n" + oneHour
                            + "ATTENDEE;PARTSTAT=ACCEPTED:mailto:someone@example.com\n"
                              "ATTENDEE;PARTSTAT=DECLINED:MAILTO:OWNER@example.COM\n"
                              "ATTENDEE:mailto:owner@example.com.evil\n")));
    ASSERT_EQ(events.size(), 1U);
    // A cancelled event is still returned and carries its status, leaving it to the caller whether
    // to show it.
    EXPECT_EQ(events[0].status, CalendarEvent::Status::cancelled);
    using Participation = CalendarEvent::Attendee::Participation;
    // Attendees keep the order of the text, which the indexes below depend on; the assertion also
    // keeps those indexes in range.
    ASSERT_EQ(events[0].attendees.size(), 3U);
    EXPECT_FALSE(events[0].attendees[0].isCurrentUser);
    EXPECT_EQ(events[0].attendees[0].status, Participation::accepted);
    EXPECT_TRUE(events[0].attendees[1].isCurrentUser);
    EXPECT_EQ(events[0].attendees[1].status, Participation::declined);
    EXPECT_FALSE(events[0].attendees[2].isCurrentUser);
    EXPECT_EQ(events[0].attendees[2].status, Participation::pending) << "no answer yet";
}

} // namespace
