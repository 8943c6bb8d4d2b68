/*
 * Writes calendar files into a temporary folder and checks what comes out of the store and of the
 * reader on top of it. A test first fills the folder, then calls meetings(), which stores the
 * owner's consent, builds a store and asks CalendarReader for the meetings around a fixed moment.
 * Some tests call the store's events() directly, to see times, titles and notes before the reader
 * has shaped them. The consent tests share one in-memory defaults object with the store and count
 * how often the owner is asked.
 */
#include <filesystem>
#include <fstream>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TolvoKit/CalendarReader.h"
#include "core/Iso8601.h"
#include "harness/RunTask.h"
#include "platform/calendar/IcsCalendarStore.h"
#include "platform/calendar/IcsReader.h"
#include "platform/defaults/UserDefaults.h"

namespace {

using Authorization = CalendarStore::Authorization;

// A calendar folder made of committed .ics files, read as the phone reads it at a fixed "now":
// Wednesday 2026-03-25 12:00 UTC, four days before Europe's clocks go forward.
class IcsCalendar : public testing::Test
{
protected:
    // The text must parse, because the result is dereferenced unchecked; the tests pass literals
    // only.
    static SystemTime at(std::string_view iso) { return *parseIso8601(iso); }

    // Copies the fixtures into the folder, in the given names.
    void withFiles(std::initializer_list<std::pair<std::string, std::string>> files)
    {
        // copy_file fails with an exception when the target exists, so a test can use each name
        // only once.
        for (const auto &[fixture, name] : files) {
            std::filesystem::copy_file(std::filesystem::path(PENDROWEL_CALENDAR_FIXTURES) / fixture,
                                       folder() / name);
        }
    }

    void withFixtures(std::initializer_list<std::string> fixtures)
    {
        for (const std::string &fixture : fixtures) {
            withFiles({{fixture, fixture}});
        }
    }

    std::filesystem::path folder() const { return dir.path().toStdString(); }

    // Builds a new store on each call and destroys the one before, so a reference from an earlier
    // call must not be used again. The folder and the defaults are kept, so files and stored
    // consent carry over to the new store.
    IcsCalendarStore &store()
    {
        calendarStore = std::make_unique<IcsCalendarStore>(
            IcsCalendarStore::Settings{.folder = folder(),
                                       .ownerAddresses = {"owner@example.com"},
                                       .localZone = QTimeZone("America/New_York")},
            *defaults,
            [this]() -> QCoro::Task<bool> {
                // Counts the question and answers with the value consentAnswer has at that moment,
                // so a test can change the answer after the store is built.
                ++prompts;
                co_return consentAnswer;
            });
        return *calendarStore;
    }

    std::vector<AgendaEvent> meetings(bool skipUnanswered = false)
    {
        // Consent has to be stored before reading: without the key the store's authorization is
        // notDetermined.
        defaults->set(IcsCalendarStore::consentKey, true);
        return CalendarReader(store()).upcomingMeetings(now, skipUnanswered);
    }

    static std::vector<std::string> titles(const std::vector<AgendaEvent> &events)
    {
        std::vector<std::string> read;
        for (const AgendaEvent &event : events) {
            read.push_back(event.title);
        }
        return read;
    }

    static std::vector<std::string> starts(const std::vector<AgendaEvent> &events)
    {
        std::vector<std::string> read;
        for (const AgendaEvent &event : events) {
            read.push_back(event.start);
        }
        return read;
    }

    const SystemTime now = at("2026-03-25T12:00:00Z");
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    // Declared after the folder and the defaults it works on, so that it is destroyed before them.
    std::unique_ptr<IcsCalendarStore> calendarStore;
    bool consentAnswer = true;
    int prompts = 0;
};

TEST_F(IcsCalendar, AWeeklySeriesLeavesOutItsExceptionAndMovesItsOverride)
{
    withFixtures({"weekly.ics"});

    const std::vector<AgendaEvent> read = meetings();

    // Wednesday 25th in the span; Friday 27th excluded; Monday 30th moved to Tuesday 31st;
    // Wednesday 1st starts after the span's end.
    EXPECT_EQ(starts(read),
              (std::vector<std::string>{"2026-03-25T14:00:00Z", "2026-03-31T16:00:00Z"}));
    // The override brings its own title as well as its own time.
    EXPECT_EQ(titles(read), (std::vector<std::string>{"Standup", "Standup (moved)"}));
    EXPECT_EQ(read[0].end, "2026-03-25T14:15:00Z");
}

TEST_F(IcsCalendar, AZonedSeriesKeepsItsLocalTimeAcrossTheClockChange)
{
    withFixtures({"berlin.ics"});

    const std::vector<AgendaEvent> read = meetings();

    // Ten o'clock in Berlin is 09:00 UTC while the offset is one hour. The clocks change in the
    // night before the 29th, so from that day on the offset is two hours and the same local time
    // is 08:00 UTC.
    EXPECT_EQ(starts(read),
              (std::vector<std::string>{"2026-03-26T09:00:00Z",
                                        "2026-03-27T09:00:00Z",
                                        "2026-03-28T09:00:00Z",
                                        "2026-03-29T08:00:00Z",
                                        "2026-03-30T08:00:00Z"}));
    // The end follows the new offset too: half an hour after the start on the very day of the
    // change.
    EXPECT_EQ(read[3].end, "2026-03-29T08:30:00Z");
}

TEST_F(IcsCalendar, ASeriesBegunLongAgoStillReachesTheSpan)
{
    // Every two hours since 2000 (Berlin time, 09:00 on an odd hour): more steps from its first
    // occurrence than one file may take.
    withFixtures({"hourly.ics"});

    const std::vector<AgendaEvent> read = meetings();

    // The series has far more occurrences ahead than the reader hands out, so the list is cut at
    // its limit. The assertion also guards the indexing below.
    ASSERT_EQ(read.size(), CalendarReader::maxMeetings);
    // An occurrence that starts exactly at "now" is still listed.
    EXPECT_EQ(read[0].start, "2026-03-25T12:00:00Z") << "13:00 in Berlin";
    EXPECT_EQ(read[1].start, "2026-03-25T14:00:00Z");
}

TEST_F(IcsCalendar, AFrequentSeriesKeepsItsEarliestOccurrences)
{
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the store reads it.
    std::ofstream(folder() / "minutely.ics") << "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:m\n"
                                                "DTSTART:20260325T000000Z\n"
                                                "DURATION:PT1M\n"
                                                "RRULE:FREQ=MINUTELY\n"
                                                "URL:https://zoom.us/j/9001\n"
                                                "END:VEVENT\nEND:VCALENDAR\n";

    // The series began twelve hours before "now", so 720 occurrences lie before the span, and the
    // 48 hours themselves would hold 2880.
    const std::vector<CalendarEvent> events = store().events(now, now + std::chrono::hours(48));

    ASSERT_EQ(events.size(), IcsReader::maxOccurrences);
    // The occurrence of 11:59 ends at 12:00, just as the span begins, and is left out: touching
    // the edge is not overlapping.
    EXPECT_EQ(events.front().start, now);
    // The limit counts from the span's start and not from DTSTART: the first is at 12:00 and the
    // thousandth 999 minutes later, at 04:39 the next day. Counting the 720 earlier ones would
    // leave only 280.
    EXPECT_EQ(events.back().start, now + std::chrono::minutes(999));
}

TEST_F(IcsCalendar, DatesAreWholeLocalDaysAndFloatingTimesAreLocal)
{
    withFixtures({"allday.ics"});

    const std::vector<AgendaEvent> read = meetings();

    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].title, "Offsite");
    EXPECT_TRUE(read[0].allDay);
    EXPECT_EQ(read[0].start, "2026-03-26T04:00:00Z") << "New York's midnight";
    // The end is the midnight that begins the 28th, so the event covers the 26th and the 27th. New
    // York is four hours behind UTC on these days.
    EXPECT_EQ(read[0].end, "2026-03-28T04:00:00Z");
    EXPECT_EQ(read[0].url, "https://whereby.com/offsite");
    EXPECT_EQ(read[1].title, "Review");
    EXPECT_FALSE(read[1].allDay);
    // A time without a zone is taken in the store's localZone: 15:00 in New York is 19:00 UTC.
    EXPECT_EQ(read[1].start, "2026-03-26T19:00:00Z");
    EXPECT_EQ(read[1].end, "2026-03-26T19:45:00Z") << "DURATION";
}

TEST_F(IcsCalendar, TheOwnersFirstAttendanceDecides)
{
    withFixtures({"owner.ics"});

    // Without the flag, events the owner has not answered are listed like the others.
    EXPECT_EQ(titles(meetings()),
              (std::vector<std::string>{"Needs action", "No answer", "Accepted", "Not invited"}));
    // With the flag the two unanswered events go. The event the owner is not invited to stays,
    // since no answer is awaited there.
    EXPECT_EQ(titles(meetings(true)), (std::vector<std::string>{"Accepted", "Not invited"}));
}

TEST_F(IcsCalendar, AnEventIsReadWhileItOverlapsTheSpan)
{
    withFixtures({"ended.ics"});
    // The title expected here names a meeting already over at "now", so the reader looks back a
    // little before the moment it is given. Comparing the whole list also shows that nothing else
    // in the fixture is read.
    EXPECT_EQ(titles(meetings()), std::vector<std::string>{"Ended ten minutes ago"});
}

TEST_F(IcsCalendar, TitlesAndTextsAsTheAgendaNeedsThem)
{
    withFixtures({"untitled.ics", "latin1.ics"});

    // A byte that is not valid UTF-8 becomes U+FFFD, and the rest of the text is kept.
    const std::vector<AgendaEvent> read = meetings();

    // Files in name order: "latin1.ics" first.
    EXPECT_EQ(titles(read), (std::vector<std::string>{"Caf\uFFFD chat", "Meeting", ""}));
    EXPECT_EQ(read[0].url, "https://zoom.us/j/6001");
    // Reads the same files again below the reader, to tell a missing title from an empty one.
    const std::vector<CalendarEvent> events = store().events(now, now + std::chrono::hours(48));
    ASSERT_EQ(events.size(), 3u);
    ASSERT_TRUE(events[0].notes.has_value());
    EXPECT_EQ(*events[0].notes, "Men\uFFFD https://zoom.us/j/6001") << "else no push is written";
    // The store reports a missing title as none, and it is the reader that puts "Meeting" in its
    // place. An empty title is passed on empty by both.
    EXPECT_EQ(events[1].title, std::nullopt);
    EXPECT_EQ(events[2].title, "");
}

TEST_F(IcsCalendar, EqualStartsKeepFileThenEventOrder)
{
    // Both files hold events at 09:00 on the 26th; "b.ics" is written first.
    withFiles({{"untitled.ics", "b.ics"}, {"latin1.ics", "a.ics"}});

    const std::vector<AgendaEvent> read = meetings();

    // Names decide between files, not the order of writing: "a.ics" gives the first event, then
    // "b.ics" gives its two in the order they stand in the file.
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].url, "https://zoom.us/j/6001");
    EXPECT_EQ(read[1].url, "https://zoom.us/j/5001");
    EXPECT_EQ(read[2].url, "https://zoom.us/j/5002");
}

TEST_F(IcsCalendar, ABrokenOrOversizedFileIsPassedOver)
{
    // "broken.ics" comes before "ended.ics" in name order, so the good file is read only if the
    // broken one does not stop the reading.
    withFixtures({"broken.ics", "ended.ics"});
    {
        std::ofstream large(folder() / "large.ics", std::ios::binary);
        std::ifstream good(std::filesystem::path(PENDROWEL_CALENDAR_FIXTURES) / "weekly.ics");
        // A readable calendar padded with line ends to just over the limit. Only its size can keep
        // it out: if it were read, its "Standup" meetings would show up in the list.
        large << good.rdbuf() << std::string(IcsCalendarStore::maxFileBytes, '\n');
    }
    // A directory can carry the file ending too, and must not end the reading either.
    std::filesystem::create_directory(folder() / "folder.ics");

    EXPECT_EQ(titles(meetings()), std::vector<std::string>{"Ended ten minutes ago"});
}

TEST_F(IcsCalendar, AYearBeyondTheClocksRangeIsHeldAtItsEdge)
{
    std::ofstream(folder() / "ancient.ics") << "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:a\n"
                                               "SUMMARY:Since antiquity\n"
                                               "DTSTART:00260302T140000Z\n"
                                               "DTEND:20260326T141500Z\n"
                                               "URL:https://zoom.us/j/7001\n"
                                               "END:VEVENT\nEND:VCALENDAR\n";

    // The event runs from the year 26 into the span, so it overlaps the span and has to be
    // returned although SystemTime cannot hold its start.
    const std::vector<CalendarEvent> events = store().events(now, now + std::chrono::hours(48));

    ASSERT_EQ(events.size(), 1u);
    // The earliest moment is rounded up to a whole second, because rounding down would fall below
    // what the clock can hold.
    EXPECT_EQ(
        events[0].start,
        SystemTime(std::chrono::ceil<std::chrono::seconds>(SystemTime::min().time_since_epoch())));
    EXPECT_EQ(events[0].end, at("2026-03-26T14:15:00Z"));
}

TEST_F(IcsCalendar, AccessIsTheOwnersStoredConsent)
{
    // One store is kept for the whole test, since another call of store() would destroy it.
    IcsCalendarStore &calendar = store();
    EXPECT_EQ(calendar.authorization(), Authorization::notDetermined);

    consentAnswer = false;
    EXPECT_EQ(runTask(CalendarReader(calendar).requestAccess()), CalendarAccess::denied);
    EXPECT_EQ(prompts, 1);
    // A refusal is stored as false, which is not the same as no value: a missing key would mean
    // that the owner was never asked.
    EXPECT_EQ(defaults->get<bool>(IcsCalendarStore::consentKey), false);
    EXPECT_EQ(runTask(CalendarReader(calendar).requestAccess()), CalendarAccess::denied);
    EXPECT_EQ(prompts, 1) << "asked once";

    // Removing the key puts the same store back to undecided, so the next request asks again. The
    // store therefore looks at the defaults anew and keeps no answer of its own.
    defaults->remove(IcsCalendarStore::consentKey);
    consentAnswer = true;
    EXPECT_EQ(runTask(CalendarReader(calendar).requestAccess()), CalendarAccess::granted);
    EXPECT_EQ(calendar.authorization(), Authorization::fullAccess);
}

TEST_F(IcsCalendar, AnUnreadableFolderIsDenied)
{
    dir.remove();
    IcsCalendarStore &calendar = store();
    // The folder is judged before the consent: no answer is stored here, yet the result is denied
    // and not notDetermined, and the owner is not asked in vain.
    EXPECT_EQ(calendar.authorization(), Authorization::denied);
    EXPECT_EQ(runTask(CalendarReader(calendar).requestAccess()), CalendarAccess::denied);
    EXPECT_EQ(prompts, 0);
}

} // namespace
