/*
 * Checks which calendar events leave the phone under the sharing choices, and how those choices
 * are stored. The filter takes the events, the current time and a time zone, and returns the
 * events to send, cut at the next local midnight or with their titles replaced. Times are built in
 * UTC and the zone is passed in, so the results do not depend on the machine's own zone. The
 * choices themselves make a round trip through an in-memory defaults store.
 */
#include <QTimeZone>

#include <gtest/gtest.h>

#include "TolvoKit/ShareSettings.h"
#include "platform/defaults/UserDefaults.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono;
using testCases::PrintTo;

// sys_days counts days in UTC, so the fields are UTC whatever the zone under test; a case written
// in local time has to be converted by hand.
SystemTime utc(int y, unsigned m, unsigned d, int h, int min = 0)
{
    return SystemTime(sys_days(year(y) / month(m) / day(d))) + hours(h) + minutes(min);
}

// Length and link are the same for events made here, so they differ by start and title alone.
AgendaEvent startingAt(SystemTime start, std::string title = "Standup")
{
    return AgendaEvent(title, start, start + 30min, false, "https://zoom.us/j/1");
}

// `now`, and the last minute of the owner's day and the first of the next, in one zone.
struct DayCase
{
    std::string name;
    QByteArray zone;
    SystemTime now;
    SystemTime lastMinute;
    SystemTime nextMidnight;
};

class ShareTodayOnly : public testing::TestWithParam<DayCase>
{};

TEST_P(ShareTodayOnly, KeepsWhatStartsBeforeTheNextLocalMidnight)
{
    const DayCase &c = GetParam();
    const QTimeZone zone(c.zone);
    // An invalid zone switches the cut off, as a later test shows, so without this check a missing
    // zone database would look like a fault in the filter.
    ASSERT_TRUE(zone.isValid()) << c.zone.toStdString() << ": is tzdata installed?";
    // The first event began 30 hours before now and is still kept: the filter has an upper limit
    // but no lower one. The limit itself is excluded, so a start exactly at midnight belongs to
    // tomorrow.
    const std::vector<AgendaEvent> events = {startingAt(c.now - 30h, "started yesterday"),
                                             startingAt(c.lastMinute, "late"),
                                             startingAt(c.nextMidnight, "tomorrow"),
                                             startingAt(c.nextMidnight + 1h, "later")};
    const std::vector<AgendaEvent> kept =
        ShareSettings{.todayOnly = true}.outgoing(events, c.now, zone);
    EXPECT_EQ(kept, (std::vector{events[0], events[1]}));
}

// Berlin's day runs from 23:00 UTC on the 28th to 22:00 UTC on the 29th; adding 24 hours to its
// start would give 23:00 and let "tomorrow" through. In Los Angeles, 03:00 UTC on 16 June is 20:00
// on the 15th, so the cut is at 07:00 UTC that day. In the last case now is itself a local
// midnight, and the cut must be the following one.
INSTANTIATE_TEST_SUITE_P(Zones,
                         ShareTodayOnly,
                         testing::Values(
                             // The clocks go forward at 02:00: the day has 23 hours.
                             DayCase{"berlinOnTheDaySummerTimeStarts",
                                     "Europe/Berlin",
                                     utc(2026, 3, 29, 8),
                                     utc(2026, 3, 29, 21, 59),
                                     utc(2026, 3, 29, 22)},
                             // In the evening there, it is already the next day in UTC.
                             DayCase{"losAngelesInTheEvening",
                                     "America/Los_Angeles",
                                     utc(2026, 6, 16, 3),
                                     utc(2026, 6, 16, 6, 59),
                                     utc(2026, 6, 16, 7)},
                             DayCase{"losAngelesJustAfterMidnight",
                                     "America/Los_Angeles",
                                     utc(2026, 6, 16, 7),
                                     utc(2026, 6, 17, 6, 59),
                                     utc(2026, 6, 17, 7)}),
                         CaseName());

TEST(ShareSettings, TodayOnlyDropsAnUnreadableStart)
{
    AgendaEvent unreadable = startingAt(utc(2026, 6, 16, 12));
    // The time is within today, so it is the form with milliseconds that gets the event dropped.
    // Without the daily cut the start does not have to be understood, and the event passes
    // unchanged.
    unreadable.start = "2026-06-16T12:00:00.000Z";
    const QTimeZone zone("Europe/Berlin");
    EXPECT_TRUE(
        ShareSettings{.todayOnly = true}.outgoing({unreadable}, utc(2026, 6, 16, 8), zone).empty());
    EXPECT_EQ(ShareSettings{}.outgoing({unreadable}, utc(2026, 6, 16, 8), zone),
              std::vector{unreadable});
}

TEST(ShareSettings, HidesTitlesAndNothingElse)
{
    const SystemTime now = utc(2026, 6, 16, 8);
    const QTimeZone zone("Europe/Berlin");
    const std::vector<AgendaEvent> events = {startingAt(now, "Salary review"),
                                             startingAt(now + 72h, "Board")};
    // Copying the events and changing the titles alone makes the comparison cover the other fields
    // too, as well as number and order.
    std::vector<AgendaEvent> expected = events;
    for (AgendaEvent &event : expected) {
        event.title = "Meeting";
    }
    EXPECT_EQ(ShareSettings{.hideTitles = true}.outgoing(events, now, zone), expected);
    const ShareSettings both{.hideTitles = true, .todayOnly = true};
    EXPECT_EQ(both.outgoing(events, now, zone), std::vector{expected[0]});
    EXPECT_TRUE(ShareSettings{.hideTitles = true}.outgoing({}, now, zone).empty());
    EXPECT_EQ(ShareSettings{.skipUnanswered = true}.outgoing(events, now, zone), events)
        << "skipping unanswered invitations is the calendar reader's";
    // A default-constructed QTimeZone is invalid. Even the event 72 hours ahead is then sent,
    // although todayOnly is set.
    EXPECT_EQ(ShareSettings{.todayOnly = true}.outgoing(events, now, QTimeZone()), events)
        << "no cut where the calendar cannot form one";
}

TEST(ShareSettings, ReadsAndSavesItsThreeKeys)
{
    const auto defaults = UserDefaults::inMemory();
    EXPECT_EQ(ShareSettings::fromDefaults(*defaults), ShareSettings{});

    // The middle value differs from its neighbours, so mixing up its key with either of theirs
    // would show.
    const ShareSettings chosen{.hideTitles = true, .todayOnly = false, .skipUnanswered = true};
    chosen.save(*defaults);
    EXPECT_EQ(defaults->get<bool>("shareHideTitles"), true);
    EXPECT_EQ(defaults->get<bool>("shareTodayOnly"), false);
    EXPECT_EQ(defaults->get<bool>("shareSkipUnanswered"), true);
    EXPECT_EQ(ShareSettings::fromDefaults(*defaults), chosen);

    // The text "true" is not converted to a bool: a value of the wrong type counts as false, and
    // so switches the choice off.
    defaults->set("shareTodayOnly", std::string("true"));
    EXPECT_FALSE(ShareSettings::fromDefaults(*defaults).todayOnly) << "another kind reads as false";
}

} // namespace
