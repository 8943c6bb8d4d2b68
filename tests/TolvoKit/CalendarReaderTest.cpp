/*
 * Checks how calendar events become the agenda: which are kept, which link and title they get, and
 * what is read under each access status. The path has two steps. RawEvent::from() reduces a store
 * event to a title, times, flags and three texts, and CalendarReader::agenda() filters, orders and
 * limits those. Both steps are tested directly with plain values; the tests on
 * CalendarReaderAccess then run the whole path through upcomingMeetings() on a simulated store.
 * They set the store's status and events first, since the reader looks at them when it is called.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "TolvoKit/CalendarReader.h"
#include "harness/RunTask.h"
#include "support/CaseName.h"
#include "support/SimCalendarStore.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;
using Authorization = CalendarStore::Authorization;
using Participation = CalendarEvent::Attendee::Participation;
using RawEvent = CalendarReader::RawEvent;

// 2026-03-02T09:00:00Z, the zero point from which the cases count their minutes.
const SystemTime nineOClock = SystemTime(std::chrono::sys_days(std::chrono::year(2026) / 3 / 2)) + 9h;
const std::string zoom = "https://zoom.us/j/111";
const std::string meet = "https://meet.google.com/abc-defg-hij";

// Makes a half-hour meeting that starts the given minutes after nine. The url goes into the first
// of the three texts, which are the event's url, location and notes in that order; the other two
// stay empty until a case fills them.
RawEvent meeting(std::string title, std::chrono::minutes from, std::optional<std::string> url)
{
    RawEvent event;
    event.title = std::move(title);
    event.start = nineOClock + from;
    event.end = event.start + 30min;
    event.texts = {std::move(url), std::nullopt, std::nullopt};
    return event;
}

// Takes the event by value and returns the changed copy, so a case in the tables below can be
// written as one expression.
template<class Change>
RawEvent with(RawEvent event, Change change)
{
    change(event);
    return event;
}

// What the agenda keeps of an event, enough to tell the events of a case apart.
struct Kept
{
    std::string title;
    std::chrono::minutes from;
    std::string url;

    bool operator==(const Kept &) const = default;

    // GoogleTest finds this through the type's namespace and prints the fields of a mismatch
    // instead of raw bytes.
    friend void PrintTo(const Kept &kept, std::ostream *out)
    {
        *out << kept.title << " +" << kept.from.count() << "min " << kept.url;
    }
};

std::vector<Kept> kept(const std::vector<AgendaEvent> &agenda)
{
    std::vector<Kept> result;
    for (const AgendaEvent &event : agenda) {
        // Relies on each agenda event having a readable start, as an empty startDate() must not be
        // dereferenced. The cast would drop part minutes, but the cases use whole ones.
        const auto from =
            std::chrono::duration_cast<std::chrono::minutes>(*event.startDate() - nineOClock);
        result.push_back({event.title, from, event.url});
    }
    return result;
}

// The events are given in the order a store would list them, the expected ones in the order the
// agenda must have.
struct AgendaCase
{
    std::string name;
    std::vector<RawEvent> events;
    bool skipUnanswered = false;
    std::vector<Kept> expected;
};

class CalendarAgenda : public testing::TestWithParam<AgendaCase>
{};

// Calls the static agenda() on ready-made raw events, so neither a store nor an access status is
// involved.
TEST_P(CalendarAgenda, KeepsTheMeetingsTheOwnerWillJoin)
{
    EXPECT_EQ(kept(CalendarReader::agenda(GetParam().events, GetParam().skipUnanswered)),
              GetParam().expected);
}

// One byte per character, so the 200 that stay can be written as a plain string of that length.
const std::string longTitle(250, 'x');

// An event needs a meeting link: a link to some other site counts as none. What makes a duplicate
// is start and link together, not the title, and the first one listed stays. So the same link a
// day later is a second meeting, and another link at the same start is one too. Cancelled events
// must go before duplicates are looked for, or the cancelled one would hide the live one after it.
INSTANTIATE_TEST_SUITE_P(
    Rules,
    CalendarAgenda,
    testing::Values(
        AgendaCase{"inStartOrder",
                   {meeting("late", 60min, zoom), meeting("early", 0min, meet)},
                   false,
                   {{"early", 0min, meet}, {"late", 60min, zoom}}},
        AgendaCase{"titleCutToTwoHundredCharacters",
                   {meeting(longTitle, 0min, zoom)},
                   false,
                   {{std::string(200, 'x'), 0min, zoom}}},
        AgendaCase{"withoutALinkDropped",
                   {meeting("lunch", 0min, "https://example.com/menu"),
                    meeting("chat", 10min, std::nullopt)},
                   false,
                   {}},
        AgendaCase{"cancelledDropped",
                   {with(meeting("off", 0min, zoom), [](RawEvent &e) { e.cancelled = true; })},
                   false,
                   {}},
        AgendaCase{"declinedDropped",
                   {with(meeting("no", 0min, zoom), [](RawEvent &e) { e.declined = true; })},
                   false,
                   {}},
        AgendaCase{"unansweredKeptByDefault",
                   {with(meeting("maybe", 0min, zoom), [](RawEvent &e) { e.unanswered = true; })},
                   false,
                   {{"maybe", 0min, zoom}}},
        AgendaCase{"unansweredSkippedWhenAsked",
                   {with(meeting("maybe", 0min, zoom), [](RawEvent &e) { e.unanswered = true; }),
                    meeting("yes", 5min, meet)},
                   true,
                   {{"yes", 5min, meet}}},
        AgendaCase{"urlFieldBeforeNotes",
                   {with(meeting("both", 0min, zoom),
                         [](RawEvent &e) { e.texts[2] = "Or join " + meet; })},
                   false,
                   {{"both", 0min, zoom}}},
        AgendaCase{"locationBeforeNotes",
                   {with(meeting("place", 0min, std::nullopt),
                         [](RawEvent &e) {
                             // Both texts hold a meeting link, and the location wins because the
                             // texts are searched in order. The link also has to be found in the
                             // middle of a text.
                             e.texts[1] = "Room 4 / " + meet;
                             e.texts[2] = zoom;
                         })},
                   false,
                   {{"place", 0min, meet}}},
        AgendaCase{"linkInParenthesesAtTheEndOfASentence",
                   {with(meeting("notes", 0min, std::nullopt),
                         [](RawEvent &e) {
                             // The first address is no meeting link, so the search has to go on
                             // past it. The link found must keep its query but not the closing
                             // parenthesis and full stop behind it.
                             e.texts[2] = "Agenda first (https://example.com/doc), then the "
                                          "call (https://zoom.us/j/999?pwd=x).";
                         })},
                   false,
                   {{"notes", 0min, "https://zoom.us/j/999?pwd=x"}}},
        AgendaCase{"sameStartAndLinkListedOnceTheFirst",
                   {meeting("second calendar", 0min, zoom),
                    meeting("first calendar", 0min, zoom),
                    meeting("other link", 0min, meet)},
                   false,
                   {{"second calendar", 0min, zoom}, {"other link", 0min, meet}}},
        AgendaCase{"sameLinkAtTwoStarts",
                   {meeting("weekly", 0min, zoom), meeting("weekly", 24h, zoom)},
                   false,
                   {{"weekly", 0min, zoom}, {"weekly", 24h, zoom}}},
        AgendaCase{"droppedEventsDoNotHideALaterDuplicate",
                   {with(meeting("cancelled", 0min, zoom), [](RawEvent &e) { e.cancelled = true; }),
                    meeting("kept", 0min, zoom)},
                   false,
                   {{"kept", 0min, zoom}}}),
    CaseName());

TEST(CalendarAgendaLimit, SeventyFiveMeetingsGiveTheSixtyThatStartFirst)
{
    // Listed from the latest to the earliest, so taking the first sixty as they come would give 74
    // down to 15 instead of 0 to 59. Each has its own start and link, so none is lost as a
    // duplicate.
    std::vector<RawEvent> events;
    for (int i = 74; i >= 0; --i) {
        events.push_back(meeting(std::to_string(i),
                                 std::chrono::minutes(i),
                                 "https://zoom.us/j/" + std::to_string(i)));
    }
    const std::vector<AgendaEvent> agenda = CalendarReader::agenda(events, false);
    ASSERT_EQ(agenda.size(), 60u);
    EXPECT_EQ(agenda.front().title, "0");
    EXPECT_EQ(agenda.back().title, "59");
}

// A one-hour event with a meeting link, which makes it fit for the agenda unless its attendees or
// a later change say otherwise.
CalendarEvent invitation(std::vector<CalendarEvent::Attendee> attendees)
{
    CalendarEvent event;
    event.title = "Review";
    event.start = nineOClock;
    event.end = nineOClock + 1h;
    event.url = zoom;
    event.attendees = std::move(attendees);
    return event;
}

// In the attendee lists of these cases, the first value tells whether the attendee is the owner
// and the second is the answer given. The two flags are what RawEvent::from() must make of them.
struct OwnerCase
{
    std::string name;
    CalendarEvent event;
    bool declined;
    bool unanswered;
};

class CalendarOwner : public testing::TestWithParam<OwnerCase>
{};

TEST_P(CalendarOwner, TheFirstAttendeeWhoIsTheOwnerDecides)
{
    const RawEvent raw = RawEvent::from(GetParam().event);
    EXPECT_EQ(raw.declined, GetParam().declined);
    EXPECT_EQ(raw.unanswered, GetParam().unanswered);
}

// Answers of other people do not count, so an owner who is not on the list has neither declined
// nor left the invitation open. Tentative is an answer and sets no flag. With two entries for the
// owner, accepted and then declined, the first decides and the event is not declined.
INSTANTIATE_TEST_SUITE_P(
    Attendees,
    CalendarOwner,
    testing::Values(
        OwnerCase{"noAttendees", invitation({}), false, false},
        OwnerCase{"ownerNotInvited",
                  invitation({{false, Participation::declined}, {false, Participation::pending}}),
                  false,
                  false},
        OwnerCase{"ownerDeclined",
                  invitation({{false, Participation::accepted}, {true, Participation::declined}}),
                  true,
                  false},
        OwnerCase{"ownerPending", invitation({{true, Participation::pending}}), false, true},
        OwnerCase{"ownerTentative", invitation({{true, Participation::tentative}}), false, false},
        OwnerCase{"firstOwnerEntryWins",
                  invitation({{true, Participation::accepted}, {true, Participation::declined}}),
                  false,
                  false}),
    CaseName());

TEST(CalendarRawEvent, TakesTheTitleTextsAndStatusOfTheEvent)
{
    CalendarEvent event = invitation({});
    event.title.reset();
    event.location = "Room 4";
    event.notes = "Bring slides";
    event.status = CalendarEvent::Status::cancelled;
    const RawEvent raw = RawEvent::from(event);
    EXPECT_EQ(raw.title, "Meeting");
    EXPECT_TRUE(raw.cancelled);
    // The places in the array matter, because agenda() takes the link from the first text that has
    // one.
    EXPECT_EQ(raw.texts[0], zoom);
    EXPECT_EQ(raw.texts[1], "Room 4");
    EXPECT_EQ(raw.texts[2], "Bring slides");

    event.title = "";
    EXPECT_EQ(RawEvent::from(event).title, "") << "an empty title is still a title";
}

TEST(CalendarRawEvent, ATitleThatIsNotUtf8CanStillBeSent)
{
    CalendarEvent event = invitation({});
    // The byte E9 is an accented e in Latin-1 but not valid UTF-8 on its own. It becomes the
    // replacement character U+FFFD, three bytes long; left as it was, it would make writing the
    // JSON throw.
    event.title = "Caf\xE9 call";
    EXPECT_EQ(RawEvent::from(event).title, "Caf\xEF\xBF\xBD call");
}

TEST(CalendarRawEvent, SearchesABoundedPieceOfAHugeTextWithoutCuttingACharacter)
{
    CalendarEvent event = invitation({});
    // A two-byte character straddles the bound.
    event.notes = std::string(CalendarReader::maxSearchedTextBytes - 1, 'a') + "\xC3\xA9" + zoom;
    const RawEvent raw = RawEvent::from(event);
    // With a bound of N bytes, the letters fill N - 1 and the two-byte character takes the last
    // byte inside and the first outside. Cutting at N would leave half a character, so the text
    // ends one byte earlier. The link behind the bound is lost with the rest.
    EXPECT_EQ(raw.texts[2], std::string(CalendarReader::maxSearchedTextBytes - 1, 'a'));
}

class CalendarReaderAccess : public testing::Test
{
protected:
    SimCalendarStore store;
    // Declared after the store because members are built in that order and the reader works on
    // this very store: changes a test makes to it later are seen by the next call.
    CalendarReader reader{store};
};

struct AccessCase
{
    std::string name;
    Authorization status;
    CalendarAccess access;
};

// Adds the parameter through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in a second copy of that base.
class CalendarAccessMapping : public CalendarReaderAccess,
                              public testing::WithParamInterface<AccessCase>
{};

TEST_P(CalendarAccessMapping, AnythingButFullAccessReadsNothingAndNeverPrompts)
{
    store.status = GetParam().status;
    // One event that would be kept, so an empty result under the other statuses comes from the
    // missing access and not from an empty calendar.
    store.calendar = {invitation({})};

    EXPECT_EQ(reader.access(), GetParam().access);
    const bool granted = GetParam().access == CalendarAccess::granted;
    EXPECT_EQ(reader.upcomingMeetings(nineOClock, false).size(), granted ? 1u : 0u);
    // Left out for the undetermined status, where requestAccess() does prompt and the count
    // checked below would not stay at zero.
    if (GetParam().access != CalendarAccess::unknown) {
        EXPECT_EQ(runTask(reader.requestAccess()), GetParam().access);
    }
    EXPECT_EQ(store.prompts, 0);
}

// Write-only access counts as denied: it lets events be added, but the agenda has to read them.
// Only the status that was never decided maps to unknown, which is the one that may still lead to
// a prompt.
INSTANTIATE_TEST_SUITE_P(
    Statuses,
    CalendarAccessMapping,
    testing::Values(
        AccessCase{"notDetermined", Authorization::notDetermined, CalendarAccess::unknown},
        AccessCase{"fullAccess", Authorization::fullAccess, CalendarAccess::granted},
        AccessCase{"writeOnly", Authorization::writeOnly, CalendarAccess::denied},
        AccessCase{"restricted", Authorization::restricted, CalendarAccess::denied},
        AccessCase{"denied", Authorization::denied, CalendarAccess::denied}),
    CaseName());

TEST_F(CalendarReaderAccess, NeverAskedPromptsOnceAndGivesTheAnswer)
{
    // The first request prompts and gets this answer. The second must find the access already
    // granted, which is why the count stays at one.
    store.promptAnswer = Authorization::fullAccess;
    EXPECT_EQ(runTask(reader.requestAccess()), CalendarAccess::granted);
    EXPECT_EQ(runTask(reader.requestAccess()), CalendarAccess::granted);
    EXPECT_EQ(store.prompts, 1);
}

TEST_F(CalendarReaderAccess, ARefusalOrAFailedRequestIsReadFromTheStatus)
{
    store.promptAnswer = Authorization::denied;
    EXPECT_EQ(runTask(reader.requestAccess()), CalendarAccess::denied);

    // Puts the store back to never asked, so that the next request prompts again; a denied status
    // would be returned without a prompt.
    store.status = Authorization::notDetermined;
    // With no answer to give, the request leaves the status undetermined, and the result is
    // unknown rather than denied.
    store.promptAnswer.reset();
    EXPECT_EQ(runTask(reader.requestAccess()), CalendarAccess::unknown);
    EXPECT_EQ(store.prompts, 2);
}

TEST_F(CalendarReaderAccess, ReadsFromAnHourBackToAWeekAhead)
{
    store.status = Authorization::fullAccess;
    const SystemTime now = nineOClock;
    CalendarEvent endedRecently = invitation({});
    endedRecently.title = "ended ten minutes ago";
    endedRecently.start = now - 30min;
    endedRecently.end = now - 10min;
    CalendarEvent endedLongAgo = invitation({});
    endedLongAgo.title = "ended two hours ago";
    endedLongAgo.start = now - 3h;
    endedLongAgo.end = now - 2h;
    CalendarEvent allDay = invitation({});
    allDay.title = "all day";
    // From midnight to midnight of the next day: nine o'clock plus 15 and plus 39 hours.
    allDay.start = now + 15h;
    allDay.end = now + 39h;
    allDay.allDay = true;
    // Listed with the latest start first, so the order checked below has to come from the reader.
    store.calendar = {allDay, endedLongAgo, endedRecently};

    const std::vector<AgendaEvent> agenda = reader.upcomingMeetings(now, false);

    ASSERT_EQ(store.spansRead.size(), 1u);
    // One read from 08:00 on the same day to 09:00 a week later. The meeting that ended at 08:50
    // falls inside this span, the one that ended at 07:00 does not.
    EXPECT_EQ(store.spansRead[0], std::pair(now - 1h, now + 7 * 24h));
    ASSERT_EQ(agenda.size(), 2u);
    EXPECT_EQ(agenda[0].title, "ended ten minutes ago");
    EXPECT_EQ(agenda[1].title, "all day");
    EXPECT_TRUE(agenda[1].allDay);
}

// Only so many events of one read are looked at: the earliest of them, wherever the store
// lists them (a later file's meeting may be the first of the day).
TEST_F(CalendarReaderAccess, TheEventsLookedAtAreTheEarliestInAnyStoreOrder)
{
    store.status = Authorization::fullAccess;
    CalendarEvent first = invitation({});
    first.title = "first";
    first.url = meet;
    CalendarEvent later = invitation({});
    later.title = "later";
    later.start = first.start + 2h;
    later.end = later.start + 30min;
    // Fills the whole allowance with the later meeting and puts the earliest one behind it. Taking
    // events in store order up to the bound would miss "first" altogether.
    store.calendar.assign(CalendarReader::maxEventsRead, later);
    store.calendar.push_back(first);

    const std::vector<AgendaEvent> agenda = reader.upcomingMeetings(first.start, false);

    // The copies share start and link and collapse into one, which leaves two entries however
    // large the bound is.
    ASSERT_EQ(agenda.size(), 2u) << "one per start and link";
    EXPECT_EQ(agenda[0].title, "first");
    EXPECT_EQ(agenda[1].title, "later");
}

TEST_F(CalendarReaderAccess, SkipsUnansweredInvitationsOnlyWhenAsked)
{
    store.status = Authorization::fullAccess;
    // The same pending invitation is read both ways, so the argument alone makes the difference.
    store.calendar = {invitation({{true, Participation::pending}})};
    EXPECT_EQ(reader.upcomingMeetings(nineOClock, false).size(), 1u);
    EXPECT_EQ(reader.upcomingMeetings(nineOClock, true).size(), 0u);
}

} // namespace
