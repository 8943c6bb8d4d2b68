/*
 * Turns the store's events around the present into the list of meetings the agenda carries.
 * upcomingMeetings fetches, sorts and caps the events, reduces each to a RawEvent and hands them
 * to agenda, which filters, deduplicates and caps again. agenda works on its argument alone, so
 * its rules can run without a store. The permission is read from the store at each call and not
 * remembered, so a change in the system settings takes effect at the next one.
 */
#include "CalendarReader.h"

#include <algorithm>
#include <set>
#include <utility>

#include <QString>

#include "MeetingLink.h"
#include "core/Text.h"

namespace {

constexpr std::string_view untitled = "Meeting";

// At most `maxBytes` of UTF-8 text, never cutting a character in two.
std::optional<std::string> bounded(const std::optional<std::string> &text, std::size_t maxBytes)
{
    if (!text || text->size() <= maxBytes) {
        return text;
    }
    std::size_t end = maxBytes;
    // text[end] is the first byte to be dropped, and it exists because the text is longer than
    // maxBytes. While it is a continuation byte (10xxxxxx) the cut would split a character, so the
    // cut moves back to that character's lead byte. With a limit of 4, "abcé" has 5 bytes and byte
    // 4 is the second half of "é": end becomes 3 and "abc" remains.
    while (end > 0 && (static_cast<unsigned char>((*text)[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text->substr(0, end);
}

// The text with every byte that is not UTF-8 replaced, so that it can always be sent.
std::string asUtf8(const std::string &text)
{
    if (isValidUtf8(text)) {
        return text;
    }
    // Decoding puts U+FFFD in place of malformed bytes and encoding again gives valid UTF-8. A bad
    // title left as it is would make writing the agenda as JSON throw.
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toStdString();
}

} // namespace

CalendarReader::RawEvent CalendarReader::RawEvent::from(const CalendarEvent &event)
{
    using Participation = CalendarEvent::Attendee::Participation;
    RawEvent raw;
    // Only a missing title gets the substitute; an empty one stays empty. The length is not cut
    // here, since AgendaEvent's constructor does that.
    raw.title = asUtf8(event.title.value_or(std::string(untitled)));
    raw.start = event.start;
    raw.end = event.end;
    raw.allDay = event.allDay;
    raw.cancelled = event.status == CalendarEvent::Status::cancelled;
    raw.texts = {bounded(event.url, maxSearchedTextBytes),
                 bounded(event.location, maxSearchedTextBytes),
                 bounded(event.notes, maxSearchedTextBytes)};
    const auto owner =
        std::ranges::find_if(event.attendees, &CalendarEvent::Attendee::isCurrentUser);
    // Without an attendee marked as the owner both flags stay false, so an event with no attendees
    // is kept even when unanswered ones are skipped.
    if (owner != event.attendees.end()) {
        raw.declined = owner->status == Participation::declined;
        raw.unanswered = owner->status == Participation::pending;
    }
    return raw;
}

CalendarReader::CalendarReader(CalendarStore &calendarStore)
    : store(calendarStore)
{}

CalendarAccess CalendarReader::accessOf(CalendarStore::Authorization authorization)
{
    // There is no default case, so a compiler can warn when an authorization is added; a value
    // that matches no case ends as denied.
    switch (authorization) {
    case CalendarStore::Authorization::notDetermined:
        return CalendarAccess::unknown;
    case CalendarStore::Authorization::fullAccess:
        return CalendarAccess::granted;
    case CalendarStore::Authorization::writeOnly:
    case CalendarStore::Authorization::restricted:
    case CalendarStore::Authorization::denied:
        break;
    }
    return CalendarAccess::denied;
}

CalendarAccess CalendarReader::access() const
{
    return accessOf(store.authorization());
}

QCoro::Task<CalendarAccess> CalendarReader::requestAccess() const
{
    // The store outlives every reader; this reader may not outlive the prompt.
    CalendarStore &calendarStore = store;
    if (calendarStore.authorization() != CalendarStore::Authorization::notDetermined) {
        co_return accessOf(calendarStore.authorization());
    }
    try {
        co_await calendarStore.requestFullAccess();
    } catch (...) {
        // A request that failed is answered like one refused: by what the status says now.
    }
    co_return accessOf(calendarStore.authorization());
}

std::vector<AgendaEvent> CalendarReader::upcomingMeetings(SystemTime now, bool skipUnanswered) const
{
    if (store.authorization() != CalendarStore::Authorization::fullAccess) {
        return {};
    }
    std::vector<CalendarEvent> events = store.events(now - lookBack, now + lookAhead);
    // The earliest events are kept, wherever the store lists them: a later file may hold the
    // first meeting of the day.
    std::ranges::stable_sort(events, {}, &CalendarEvent::start);
    // The minimum keeps resize from lengthening a short list with blank events: 300 events stay
    // 300, while 12,000 become 10,000.
    events.resize(std::min(events.size(), maxEventsRead));
    std::vector<RawEvent> raw;
    raw.reserve(events.size());
    for (const CalendarEvent &event : events) {
        raw.push_back(RawEvent::from(event));
    }
    return agenda(std::move(raw), skipUnanswered);
}

std::vector<AgendaEvent> CalendarReader::agenda(std::vector<RawEvent> events, bool skipUnanswered)
{
    // Callers may pass events in any order, so they are sorted here too. The sort is stable, which
    // decides that of two events with the same start and link the one listed first is kept.
    std::ranges::stable_sort(events, {}, &RawEvent::start);
    std::vector<AgendaEvent> meetings;
    std::set<std::pair<SystemTime, std::string>> seen;
    for (const RawEvent &event : events) {
        if (meetings.size() == maxMeetings) {
            break;
        }
        if (event.cancelled || event.declined || (skipUnanswered && event.unanswered)) {
            continue;
        }
        std::optional<std::string> link =
            MeetingLink::find({event.texts.begin(), event.texts.end()});
        // One step both tests and records the pair of start and link. The same link at another
        // start is a separate meeting and stays. Events skipped above never reach this set, so a
        // declined copy in one calendar does not hide an accepted copy in another.
        if (!link || !seen.emplace(event.start, *link).second) {
            continue;
        }
        meetings.emplace_back(event.title, event.start, event.end, event.allDay, std::move(*link));
    }
    return meetings;
}
