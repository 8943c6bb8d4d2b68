/*
 * Turns iCalendar text into the agenda's events. The text is parsed into one component tree, the
 * VEVENTs are gathered from it, and a reader that lives for one call expands them into occurrences
 * within the span. It goes over the components twice: first it notes which occurrences have a
 * component of their own, then it places, repeats, filters and copies the events. The second pass
 * relies on the first being finished, since a series may stand before or after its changed
 * occurrences. The budget of recurrence steps is shared by the whole text, so one event's rules
 * can use up what later ones would need.
 */
#include "IcsReader.h"

#include <algorithm>
#include <map>
#include <set>

#include <QString>

#include "IcalHandles.h"
#include "IcsPlacement.h"
#include "core/Text.h"

namespace {

using Participation = CalendarEvent::Attendee::Participation;

// Invitations come from anyone: text that is not UTF-8 gets U+FFFD for its bad bytes, so that
// the agenda can always be written as JSON.
std::optional<std::string> repaired(const char *text)
{
    // A property without text stays apart from one with empty text; building a std::string from
    // null would be undefined.
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string value(text);
    if (isValidUtf8(value)) {
        return value;
    }
    // Decoding puts U+FFFD in place of the bad bytes, and encoding again gives valid UTF-8. Text
    // that was valid has already returned unchanged.
    return QString::fromUtf8(value.data(), qsizetype(value.size())).toStdString();
}

// The parser drops a property without a value and leaves an error note in its place; an empty
// title is still a title, unlike none.
bool hasEmptySummary(icalcomponent *component)
{
    // Matches the start of libical's own error wording, so it depends on that wording staying the
    // same. The space at the end keeps a longer property name that begins with SUMMARY from
    // matching.
    constexpr std::string_view droppedSummary = "No value for SUMMARY ";
    for (icalproperty *error = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY);
         error != nullptr;
         error = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        const char *text = icalproperty_get_xlicerror(error);
        if (text != nullptr && std::string_view(text).starts_with(droppedSummary)) {
            return true;
        }
    }
    return false;
}

// One occurrence: its start and end.
struct Occurrence
{
    // Start and end are kept as whole-second instants until the span has been checked; the
    // conversion to SystemTime comes last.
    Instant start;
    Instant end;
};

// Reads the events of one parsed calendar.
class CalendarReading
{
public:
    CalendarReading(icalcomponent *calendar,
                    SystemTime from,
                    SystemTime to,
                    const std::vector<std::string> &ownerAddresses,
                    const QTimeZone &localZone)
        : m_calendar(calendar)
        , m_from(toInstant(from))
        , m_to(toInstant(to))
        , m_localZone(localZone)
    {
        // Lower-cased once here, because attendeeOf looks up lower-cased addresses; both sides
        // must be folded the same way.
        for (const std::string &address : ownerAddresses) {
            m_owners.insert(asciiLower(address));
        }
    }

    // Expects the components of one text together: a changed occurrence is matched to its series
    // by UID, so splitting the list over several calls would lose matches.
    std::vector<CalendarEvent> events(const std::vector<icalcomponent *> &components)
    {
        // Occurrences moved or changed by a component of their own are read from that one.
        for (icalcomponent *component : components) {
            icalproperty *moved =
                icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY);
            // Without a UID there is no series to match, and a null pointer must not become a map
            // key.
            const char *uid = icalcomponent_get_uid(component);
            if (moved != nullptr && uid != nullptr) {
                // Filed under the instant the occurrence had in the series, not the one it moved
                // to. If Tuesday 10:00 moves to 11:00, it is 10:00 that the series must leave out.
                m_overridden[uid].insert(instantOf(moved, icalproperty_get_recurrenceid(moved)));
            }
        }
        std::vector<CalendarEvent> read;
        for (icalcomponent *component : components) {
            add(component, read);
        }
        return read;
    }

private:
    // The zone comes from the property itself, so DTEND, EXDATE and RECURRENCE-ID may each name
    // another zone than DTSTART. As instants they can still be compared.
    Instant instantOf(icalproperty *property, icaltimetype time) const
    {
        return IcsPlacement(m_calendar, property, m_localZone).instant(time);
    }

    // Appends the occurrences of one component that overlap the span. Start, end and texts are
    // worked out once; the candidates from DTSTART, RRULE and RDATE are then sorted and filtered
    // together, and each one taken becomes a copy of the same description with its own times. A
    // component without a usable start or with an unusable DTEND adds nothing.
    void add(icalcomponent *component, std::vector<CalendarEvent> &read)
    {
        icalproperty *startProperty =
            icalcomponent_get_first_property(component, ICAL_DTSTART_PROPERTY);
        if (startProperty == nullptr) {
            return; // an event that cannot be placed
        }
        const icaltimetype startTime = icalproperty_get_dtstart(startProperty);
        if (icaltime_is_null_time(startTime) || !icaltime_is_valid_time(startTime)) {
            return;
        }
        const IcsPlacement placement(m_calendar, startProperty, m_localZone);
        const Instant start = placement.instant(startTime);
        const std::optional<Instant> end = endOf(component, startTime, start);
        if (!end) {
            return;
        }
        const CalendarEvent event = describe(component, startTime.is_date);

        // DTSTART is an occurrence in its own right, even when no rule yields it. A rule that does
        // yield it makes a second entry, which the comparison with the previous start drops below.
        std::vector<Occurrence> occurrences{{start, *end}};
        // A component with a RECURRENCE-ID stands for a single occurrence, so it is neither
        // repeated nor checked against the exclusions. If only its title changed, it still starts
        // at the very instant noted in m_overridden and would otherwise exclude itself.
        const bool master =
            icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY) == nullptr;
        if (master) {
            addRepeats(component, startTime, placement, *end - start, occurrences);
        }
        // Sorting brings equal starts next to each other, which the duplicate check needs. Being
        // stable, it keeps DTSTART's entry ahead of a rule's, and a rule's ahead of an RDATE's, so
        // the first of them that overlaps the span decides the end.
        std::ranges::stable_sort(occurrences, {}, &Occurrence::start);
        const std::set<Instant> excluded = master ? excludedOf(component) : std::set<Instant>{};
        std::optional<Instant> previous;
        std::size_t taken = 0;
        for (const Occurrence &occurrence : occurrences) {
            // Counts what was taken, not what was looked at: entries outside the span or excluded
            // do not use up the limit.
            if (taken == IcsReader::maxOccurrences) {
                break;
            }
            // The span is half-open at both ends: with a span from 10:00 to 12:00, an event from
            // 9:00 to 10:00 is left out, and so is one that starts at 12:00. The empty `previous`
            // equals no start, so the first entry passes that test.
            if (occurrence.start == previous || excluded.contains(occurrence.start)
                || occurrence.start >= m_to || occurrence.end <= m_from) {
                continue;
            }
            previous = occurrence.start;
            ++taken;
            CalendarEvent copy = event;
            copy.start = toSystemTime(occurrence.start);
            copy.end = toSystemTime(occurrence.end);
            read.push_back(std::move(copy));
        }
    }

    // DTEND, else DTSTART plus DURATION, else the day of a DATE or the instant of a DATE-TIME.
    std::optional<Instant>
    endOf(icalcomponent *component, icaltimetype startTime, Instant start) const
    {
        // DTEND wins over DURATION when a component has both. One that is present but unusable
        // gives no end, and the event is dropped rather than given a guessed length.
        if (icalproperty *endProperty =
                icalcomponent_get_first_property(component, ICAL_DTEND_PROPERTY)) {
            const icaltimetype endTime = icalproperty_get_dtend(endProperty);
            if (icaltime_is_null_time(endTime) || !icaltime_is_valid_time(endTime)) {
                return std::nullopt;
            }
            // An end before the start is raised to the start, so the length derived from it is not
            // negative.
            return std::max(start, instantOf(endProperty, endTime));
        }
        if (icalproperty *duration =
                icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY)) {
            const int seconds = icaldurationtype_as_int(icalproperty_get_duration(duration));
            // A negative duration counts as zero, for the same reason.
            return start + std::chrono::seconds(std::max(seconds, 0));
        }
        if (startTime.is_date) {
            icaltimetype nextDay = startTime;
            // Steps the calendar date instead of adding 24 hours, because a local day lasts 23 or
            // 25 hours when the clocks change. The adjustment carries over month ends: 31 January
            // becomes 1 February.
            icaltime_adjust(&nextDay, 1, 0, 0, 0);
            return IcsPlacement(nullptr, nullptr, m_localZone).instant(nextDay);
        }
        return start;
    }

    // Fills in what the occurrences of a component share; `add` sets start and end on each copy. A
    // property the component lacks leaves its field as CalendarEvent initialises it.
    CalendarEvent describe(icalcomponent *component, bool allDay) const
    {
        CalendarEvent event;
        if (icalproperty *summary =
                icalcomponent_get_first_property(component, ICAL_SUMMARY_PROPERTY)) {
            // A SUMMARY that is present gives a title in every case, if need be an empty one; no
            // title at all is left for a component that never had the property.
            event.title = repaired(icalproperty_get_summary(summary)).value_or("");
        } else if (hasEmptySummary(component)) {
            event.title = "";
        }
        event.allDay = allDay;
        if (icalcomponent_get_status(component) == ICAL_STATUS_CANCELLED) {
            event.status = CalendarEvent::Status::cancelled;
        }
        if (icalproperty *url = icalcomponent_get_first_property(component, ICAL_URL_PROPERTY)) {
            event.url = repaired(icalproperty_get_url(url));
        }
        if (icalproperty *location =
                icalcomponent_get_first_property(component, ICAL_LOCATION_PROPERTY)) {
            event.location = repaired(icalproperty_get_location(location));
        }
        if (icalproperty *description =
                icalcomponent_get_first_property(component, ICAL_DESCRIPTION_PROPERTY)) {
            event.notes = repaired(icalproperty_get_description(description));
        }
        for (icalproperty *attendee =
                 icalcomponent_get_first_property(component, ICAL_ATTENDEE_PROPERTY);
             attendee != nullptr;
             attendee = icalcomponent_get_next_property(component, ICAL_ATTENDEE_PROPERTY)) {
            event.attendees.push_back(attendeeOf(attendee));
        }
        return event;
    }

    // Decides whether the attendee is the owner by comparing addresses, and translates the answer
    // from PARTSTAT. An attendee whose address does not begin with "mailto:" is never the owner.
    CalendarEvent::Attendee attendeeOf(icalproperty *attendee) const
    {
        CalendarEvent::Attendee read;
        const char *address = icalproperty_get_attendee(attendee);
        // Lower-casing the whole value also lets a scheme written as "MAILTO:" match. A missing
        // address becomes empty text, which fails the prefix test.
        const std::string lowered = asciiLower(address != nullptr ? address : "");
        constexpr std::string_view mailto = "mailto:";
        read.isCurrentUser =
            lowered.starts_with(mailto) && m_owners.contains(lowered.substr(mailto.size()));
        icalparameter *status = icalproperty_get_first_parameter(attendee, ICAL_PARTSTAT_PARAMETER);
        // Without an answer the invitation waits for one.
        switch (status != nullptr ? icalparameter_get_partstat(status)
                                  : ICAL_PARTSTAT_NEEDSACTION) {
        case ICAL_PARTSTAT_NEEDSACTION:
            read.status = Participation::pending;
            break;
        case ICAL_PARTSTAT_ACCEPTED:
            read.status = Participation::accepted;
            break;
        case ICAL_PARTSTAT_DECLINED:
            read.status = Participation::declined;
            break;
        case ICAL_PARTSTAT_TENTATIVE:
            read.status = Participation::tentative;
            break;
        case ICAL_PARTSTAT_DELEGATED:
            read.status = Participation::delegated;
            break;
        case ICAL_PARTSTAT_COMPLETED:
            read.status = Participation::completed;
            break;
        case ICAL_PARTSTAT_INPROCESS:
            read.status = Participation::inProcess;
            break;
        // An answer with no counterpart here is reported as unknown, not as pending, so it does
        // not look like an invitation still waiting.
        default:
            read.status = Participation::unknown;
            break;
        }
        return read;
    }

    // The occurrences of RRULE and RDATE that may reach the span.
    void addRepeats(icalcomponent *component,
                    icaltimetype startTime,
                    const IcsPlacement &placement,
                    std::chrono::seconds length,
                    std::vector<Occurrence> &occurrences)
    {
        // A component may carry several rules; their occurrences go into one list, and overlaps
        // between them are removed in `add`.
        for (icalproperty *rule = icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY);
             rule != nullptr;
             rule = icalcomponent_get_next_property(component, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
            IcalRecurIteratorPtr steps(icalrecur_iterator_new(recurrence, startTime));
            // A rule libical cannot step through is passed over; the event keeps its DTSTART and
            // any RDATEs.
            if (!steps) {
                continue;
            }
            // A series without a count steps from just before the span, not from its first
            // occurrence years ago.
            const Instant skipTo = m_from - length - std::chrono::days(1);
            // With a one-hour event and a span from 10 June 00:00, stepping begins at 8 June
            // 23:00: the length catches an occurrence that is already running, and the further day
            // leaves room for all-day ones that a clock change makes longer. A rule with a COUNT
            // has to begin at DTSTART, since the count runs from there. A series that starts after
            // that point is not moved back.
            if (recurrence.count == 0 && skipTo > placement.instant(startTime)) {
                icalrecur_iterator_set_start(steps.get(), placement.wallTime(skipTo, startTime));
            }
            // m_steps is not reset between rules or events. Once it is used up, later rules add
            // nothing, while DTSTART and RDATE occurrences are still read.
            while (m_steps < IcsReader::maxRecurrenceSteps) {
                ++m_steps;
                const icaltimetype next = icalrecur_iterator_next(steps.get());
                if (icaltime_is_null_time(next)) {
                    break;
                }
                const Instant start = placement.instant(next);
                // The iterator yields times in ascending order, so nothing after this one can
                // reach the span.
                if (start >= m_to) {
                    break;
                }
                const Instant end = endAfter(next, startTime, start, length);
                // Occurrences that end before the span are left out here already, so that they do
                // not fill the list and push out those inside it.
                if (end > m_from) {
                    occurrences.push_back({start, end});
                }
                // The list already holds DTSTART's entry, so a rule may add 1000 more before it
                // stops at 1001. That leaves room for a DTSTART that lies outside the span.
                if (occurrences.size() > IcsReader::maxOccurrences) {
                    break; // the earliest ones are all an agenda can hold
                }
            }
        }
        for (icalproperty *extra = icalcomponent_get_first_property(component, ICAL_RDATE_PROPERTY);
             extra != nullptr;
             extra = icalcomponent_get_next_property(component, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(extra);
            const IcsPlacement at(m_calendar, extra, m_localZone);
            // An RDATE holds either a time or a period. A bare time takes its length from the
            // first occurrence; a period brings its own. Neither is checked against the span here,
            // as `add` does that.
            if (!icaltime_is_null_time(value.time)) {
                const Instant start = at.instant(value.time);
                occurrences.push_back({start, endAfter(value.time, startTime, start, length)});
            } else if (!icaltime_is_null_time(value.period.start)) {
                const Instant start = at.instant(value.period.start);
                // A period gives its end or its duration. Both are kept from falling before the
                // start.
                const Instant end = icaltime_is_null_time(value.period.end)
                    ? start
                        + std::chrono::seconds(
                            std::max(icaldurationtype_as_int(value.period.duration), 0))
                    : std::max(start, at.instant(value.period.end));
                occurrences.push_back({start, end});
            }
        }
    }

    // An all-day occurrence lasts as many local days as the first; others as long.
    Instant endAfter(icaltimetype occurrence,
                     icaltimetype first,
                     Instant start,
                     std::chrono::seconds length) const
    {
        // Days are counted only when both times are DATEs; if either has a time of day, the length
        // in seconds applies.
        if (!occurrence.is_date || !first.is_date) {
            return start + length;
        }
        const IcsPlacement local(nullptr, nullptr, m_localZone);
        // Rounded, because local days are not all 24 hours: one day of 23 hours gives 1, and three
        // days that include a 25-hour one, 73 hours in total, give 3. Cutting off the fraction
        // would turn the first into 0.
        const auto days = std::chrono::round<std::chrono::days>(length);
        icaltimetype last = occurrence;
        icaltime_adjust(&last, int(days.count()), 0, 0, 0);
        return local.instant(last);
    }

    // Joins the EXDATEs with the occurrences that have a component of their own. Both are
    // instants, so an EXDATE written in UTC strikes out an occurrence given in a named zone.
    std::set<Instant> excludedOf(icalcomponent *component) const
    {
        std::set<Instant> excluded;
        for (icalproperty *exception =
                 icalcomponent_get_first_property(component, ICAL_EXDATE_PROPERTY);
             exception != nullptr;
             exception = icalcomponent_get_next_property(component, ICAL_EXDATE_PROPERTY)) {
            excluded.insert(instantOf(exception, icalproperty_get_exdate(exception)));
        }
        // m_overridden is keyed by UID, so a series without one keeps its EXDATEs alone.
        if (const char *uid = icalcomponent_get_uid(component)) {
            if (const auto moved = m_overridden.find(uid); moved != m_overridden.end()) {
                excluded.insert(moved->second.begin(), moved->second.end());
            }
        }
        return excluded;
    }

    // Borrowed from the parsed tree, which must outlive this object; null when the root is not a
    // single calendar.
    icalcomponent *m_calendar;
    Instant m_from;
    Instant m_to;
    // A reference, not a copy: the caller's zone must stay alive while events are read.
    const QTimeZone &m_localZone;
    std::set<std::string> m_owners;
    std::map<std::string, std::set<Instant>> m_overridden; // uid → moved occurrences
    // Steps taken so far by the rules of the whole text, checked against maxRecurrenceSteps.
    std::size_t m_steps = 0;
};

// The VEVENTs of a parsed text: of its calendar, or of each calendar of a several-calendar text.
std::vector<icalcomponent *> eventsOf(icalcomponent *root)
{
    // libical returns a lone calendar as the root itself and puts several under an XROOT
    // component. Any other root leaves this list empty, and so yields no events. The pointers
    // collected here belong to the root.
    std::vector<icalcomponent *> calendars;
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) {
        calendars.push_back(root);
    } else if (icalcomponent_isa(root) == ICAL_XROOT_COMPONENT) {
        for (icalcomponent *calendar =
                 icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
             calendar != nullptr;
             calendar = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT)) {
            calendars.push_back(calendar);
        }
    }
    std::vector<icalcomponent *> events;
    for (icalcomponent *calendar : calendars) {
        for (icalcomponent *event =
                 icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
             event != nullptr;
             event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            events.push_back(event);
        }
    }
    return events;
}

} // namespace

namespace IcsReader {

// The parsed tree is owned here and freed on return; the events hold their own copies of the
// texts, so nothing returned points into it.
std::vector<CalendarEvent> read(std::string_view text,
                                SystemTime from,
                                SystemTime to,
                                const std::vector<std::string> &ownerAddresses,
                                const QTimeZone &localZone)
{
    // libical wants a terminated string, which a string_view need not be. The text ends at its
    // first NUL; without one, find gives npos and substr takes everything.
    const std::string terminated(text.substr(0, text.find('\0')));
    const IcalComponentPtr root(icalparser_parse_string(terminated.c_str()));
    if (!root) {
        return {};
    }
    icalcomponent *calendar =
        icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT ? root.get() : nullptr;
    return CalendarReading(calendar, from, to, ownerAddresses, localZone)
        .events(eventsOf(root.get()));
}

} // namespace IcsReader
