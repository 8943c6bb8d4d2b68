#include "IcsCalendarStore.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <libical/ical.h>
#include <unistd.h>

#include "core/Text.h"
#include "platform/defaults/UserDefaults.h"

namespace {

struct IcalComponentDeleter
{
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};

using IcalComponentPtr = std::unique_ptr<icalcomponent, IcalComponentDeleter>;

struct IcalRecurIteratorDeleter
{
    void operator()(icalrecur_iterator *iterator) const { icalrecur_iterator_free(iterator); }
};

using IcalRecurIteratorPtr = std::unique_ptr<icalrecur_iterator, IcalRecurIteratorDeleter>;

using Participation = CalendarEvent::Attendee::Participation;

// Invitations come from anyone: text that is not UTF-8 gets U+FFFD for its bad bytes, so that
// the agenda can always be written as JSON.
std::optional<std::string> repaired(const char *text)
{
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string value(text);
    if (isValidUtf8(value)) {
        return value;
    }
    return QString::fromUtf8(value.data(), qsizetype(value.size())).toStdString();
}

// Times are worked out in whole seconds, which hold any year a file may name; SystemTime
// (nanoseconds) does not.
using Instant = std::chrono::sys_seconds;

Instant fromSeconds(qint64 seconds)
{
    return Instant(std::chrono::seconds(seconds));
}

Instant toInstant(SystemTime time)
{
    return std::chrono::floor<std::chrono::seconds>(time);
}

// An event that overlaps the span may still begin or end in a year SystemTime cannot hold.
SystemTime toSystemTime(Instant instant)
{
    const Instant earliest = std::chrono::ceil<std::chrono::seconds>(SystemTime::min());
    const Instant latest = std::chrono::floor<std::chrono::seconds>(SystemTime::max());
    return std::clamp(instant, earliest, latest);
}

// The parser drops a property without a value and leaves an error note in its place; an empty
// title is still a title, unlike none.
bool hasEmptySummary(icalcomponent *component)
{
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

// Where the times of one property lie: UTC, a named zone, a zone the file itself defines, or
// the owner's local zone (DATE values and floating times).
class Placement
{
public:
    Placement(icalcomponent *calendar, icalproperty *property, const QTimeZone &localZone)
        : m_local(localZone)
        , m_zone(localZone)
    {
        icalparameter *tzid = property != nullptr
            ? icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)
            : nullptr;
        const char *name = tzid != nullptr ? icalparameter_get_tzid(tzid) : nullptr;
        if (name == nullptr) {
            return;
        }
        // The system's time-zone data first; then Windows names; then the file's own rules.
        const QByteArray id(name);
        if (QTimeZone named(id); named.isValid()) {
            m_zone = named;
        } else if (QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(id); !iana.isEmpty()) {
            m_zone = QTimeZone(iana);
        } else if (calendar != nullptr) {
            m_fileZone = icalcomponent_get_timezone(calendar, name);
        }
    }

    // The owner's local midnight that begins a DATE, or the instant of a DATE-TIME.
    Instant instant(icaltimetype time) const
    {
        const QDate date(time.year, time.month, time.day);
        if (time.is_date) {
            return fromSeconds(QDateTime(date, QTime(0, 0), m_local).toSecsSinceEpoch());
        }
        const QTime clock(time.hour, time.minute, time.second);
        if (icaltime_is_utc(time)) {
            return fromSeconds(QDateTime(date, clock, QTimeZone::utc()).toSecsSinceEpoch());
        }
        if (m_fileZone != nullptr) {
            time.zone = nullptr;
            return fromSeconds(icaltime_as_timet_with_zone(time, m_fileZone));
        }
        return fromSeconds(QDateTime(date, clock, m_zone).toSecsSinceEpoch());
    }

    // The instant as a time of the same kind as `like` (a DATE, UTC or a wall time of this
    // zone), as a recurrence steps through them.
    icaltimetype wallTime(Instant instant, icaltimetype like) const
    {
        const qint64 seconds = instant.time_since_epoch().count();
        if (like.is_date) {
            const QDate date = QDateTime::fromSecsSinceEpoch(seconds, m_local).date();
            icaltimetype time = icaltime_null_date();
            time.year = date.year();
            time.month = date.month();
            time.day = date.day();
            return time;
        }
        if (icaltime_is_utc(like)) {
            return icaltime_from_timet_with_zone(time_t(seconds),
                                                 0,
                                                 icaltimezone_get_utc_timezone());
        }
        if (m_fileZone != nullptr) {
            icaltimetype time = icaltime_from_timet_with_zone(time_t(seconds), 0, m_fileZone);
            time.zone = nullptr;
            return time;
        }
        const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, m_zone);
        icaltimetype time = icaltime_null_time();
        time.year = local.date().year();
        time.month = local.date().month();
        time.day = local.date().day();
        time.hour = local.time().hour();
        time.minute = local.time().minute();
        time.second = local.time().second();
        return time;
    }

private:
    QTimeZone m_local;
    QTimeZone m_zone;
    icaltimezone *m_fileZone = nullptr;
};

// One occurrence: its start and end.
struct Occurrence
{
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
        for (const std::string &address : ownerAddresses) {
            m_owners.insert(asciiLower(address));
        }
    }

    std::vector<CalendarEvent> events(const std::vector<icalcomponent *> &components)
    {
        // Occurrences moved or changed by a component of their own are read from that one.
        for (icalcomponent *component : components) {
            icalproperty *moved =
                icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY);
            const char *uid = icalcomponent_get_uid(component);
            if (moved != nullptr && uid != nullptr) {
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
    Instant instantOf(icalproperty *property, icaltimetype time) const
    {
        return Placement(m_calendar, property, m_localZone).instant(time);
    }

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
        const Placement placement(m_calendar, startProperty, m_localZone);
        const Instant start = placement.instant(startTime);
        const std::optional<Instant> end = endOf(component, startTime, start);
        if (!end) {
            return;
        }
        const CalendarEvent event = describe(component, startTime.is_date);

        std::vector<Occurrence> occurrences{{start, *end}};
        const bool master =
            icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY) == nullptr;
        if (master) {
            addRepeats(component, startTime, placement, *end - start, occurrences);
        }
        std::ranges::stable_sort(occurrences, {}, &Occurrence::start);
        const std::set<Instant> excluded = master ? excludedOf(component) : std::set<Instant>{};
        std::optional<Instant> previous;
        std::size_t taken = 0;
        for (const Occurrence &occurrence : occurrences) {
            if (taken == IcsCalendarStore::maxOccurrences) {
                break;
            }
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
        if (icalproperty *endProperty =
                icalcomponent_get_first_property(component, ICAL_DTEND_PROPERTY)) {
            const icaltimetype endTime = icalproperty_get_dtend(endProperty);
            if (icaltime_is_null_time(endTime) || !icaltime_is_valid_time(endTime)) {
                return std::nullopt;
            }
            return std::max(start, instantOf(endProperty, endTime));
        }
        if (icalproperty *duration =
                icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY)) {
            const int seconds = icaldurationtype_as_int(icalproperty_get_duration(duration));
            return start + std::chrono::seconds(std::max(seconds, 0));
        }
        if (startTime.is_date) {
            icaltimetype nextDay = startTime;
            icaltime_adjust(&nextDay, 1, 0, 0, 0);
            return Placement(nullptr, nullptr, m_localZone).instant(nextDay);
        }
        return start;
    }

    CalendarEvent describe(icalcomponent *component, bool allDay) const
    {
        CalendarEvent event;
        if (icalproperty *summary =
                icalcomponent_get_first_property(component, ICAL_SUMMARY_PROPERTY)) {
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

    CalendarEvent::Attendee attendeeOf(icalproperty *attendee) const
    {
        CalendarEvent::Attendee read;
        const char *address = icalproperty_get_attendee(attendee);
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
        default:
            read.status = Participation::unknown;
            break;
        }
        return read;
    }

    // The occurrences of RRULE and RDATE that may reach the span.
    void addRepeats(icalcomponent *component,
                    icaltimetype startTime,
                    const Placement &placement,
                    std::chrono::seconds length,
                    std::vector<Occurrence> &occurrences)
    {
        for (icalproperty *rule = icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY);
             rule != nullptr;
             rule = icalcomponent_get_next_property(component, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
            IcalRecurIteratorPtr steps(icalrecur_iterator_new(recurrence, startTime));
            if (!steps) {
                continue;
            }
            // A series without a count steps from just before the span, not from its first
            // occurrence years ago.
            const Instant skipTo = m_from - length - std::chrono::days(1);
            if (recurrence.count == 0 && skipTo > placement.instant(startTime)) {
                icalrecur_iterator_set_start(steps.get(), placement.wallTime(skipTo, startTime));
            }
            while (m_steps < IcsCalendarStore::maxRecurrenceSteps) {
                ++m_steps;
                const icaltimetype next = icalrecur_iterator_next(steps.get());
                if (icaltime_is_null_time(next)) {
                    break;
                }
                const Instant start = placement.instant(next);
                if (start >= m_to) {
                    break;
                }
                const Instant end = endAfter(next, startTime, start, length);
                if (end > m_from) {
                    occurrences.push_back({start, end});
                }
                if (occurrences.size() > IcsCalendarStore::maxOccurrences) {
                    break; // the earliest ones are all an agenda can hold
                }
            }
        }
        for (icalproperty *extra = icalcomponent_get_first_property(component, ICAL_RDATE_PROPERTY);
             extra != nullptr;
             extra = icalcomponent_get_next_property(component, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(extra);
            const Placement at(m_calendar, extra, m_localZone);
            if (!icaltime_is_null_time(value.time)) {
                const Instant start = at.instant(value.time);
                occurrences.push_back({start, endAfter(value.time, startTime, start, length)});
            } else if (!icaltime_is_null_time(value.period.start)) {
                const Instant start = at.instant(value.period.start);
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
        if (!occurrence.is_date || !first.is_date) {
            return start + length;
        }
        const Placement local(nullptr, nullptr, m_localZone);
        const auto days = std::chrono::round<std::chrono::days>(length);
        icaltimetype last = occurrence;
        icaltime_adjust(&last, int(days.count()), 0, 0, 0);
        return local.instant(last);
    }

    std::set<Instant> excludedOf(icalcomponent *component) const
    {
        std::set<Instant> excluded;
        for (icalproperty *exception =
                 icalcomponent_get_first_property(component, ICAL_EXDATE_PROPERTY);
             exception != nullptr;
             exception = icalcomponent_get_next_property(component, ICAL_EXDATE_PROPERTY)) {
            excluded.insert(instantOf(exception, icalproperty_get_exdate(exception)));
        }
        if (const char *uid = icalcomponent_get_uid(component)) {
            if (const auto moved = m_overridden.find(uid); moved != m_overridden.end()) {
                excluded.insert(moved->second.begin(), moved->second.end());
            }
        }
        return excluded;
    }

    icalcomponent *m_calendar;
    Instant m_from;
    Instant m_to;
    const QTimeZone &m_localZone;
    std::set<std::string> m_owners;
    std::map<std::string, std::set<Instant>> m_overridden; // uid → moved occurrences
    std::size_t m_steps = 0;
};

// The VEVENTs of a parsed text: of its calendar, or of each calendar of a several-calendar text.
std::vector<icalcomponent *> eventsOf(icalcomponent *root)
{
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

IcsCalendarStore::IcsCalendarStore(Settings settings, UserDefaults &defaults, ConsentPrompt prompt)
    : m_settings(std::move(settings))
    , m_defaults(defaults)
    , m_prompt(std::move(prompt))
{}

bool IcsCalendarStore::folderReadable() const
{
    std::error_code error;
    return std::filesystem::is_directory(m_settings.folder, error)
        && ::access(m_settings.folder.c_str(), R_OK | X_OK) == 0;
}

CalendarStore::Authorization IcsCalendarStore::authorization() const
{
    if (!folderReadable()) {
        return Authorization::denied;
    }
    const std::optional<bool> consent = m_defaults.get<bool>(consentKey);
    if (!consent) {
        return Authorization::notDetermined;
    }
    return *consent ? Authorization::fullAccess : Authorization::denied;
}

QCoro::Task<> IcsCalendarStore::requestFullAccess()
{
    if (authorization() != Authorization::notDetermined || !m_prompt) {
        co_return;
    }
    // The store outlives the prompt; the answer is kept as the owner gave it.
    UserDefaults &defaults = m_defaults;
    const bool agreed = co_await m_prompt();
    defaults.set(consentKey, agreed);
}

std::vector<CalendarEvent> IcsCalendarStore::events(SystemTime from, SystemTime to) const
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator(m_settings.folder, error);
         !error && entry != std::filesystem::directory_iterator();
         entry.increment(error)) {
        std::error_code kindError;
        if (entry->is_regular_file(kindError)
            && asciiLower(entry->path().extension().string()) == ".ics") {
            files.push_back(entry->path());
        }
    }
    std::ranges::sort(files);

    std::vector<CalendarEvent> events;
    for (const std::filesystem::path &file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string text(maxFileBytes + 1, '\0');
        in.read(text.data(), std::streamsize(text.size()));
        if (in.bad() || std::size_t(in.gcount()) > maxFileBytes) {
            continue;
        }
        text.resize(std::size_t(in.gcount()));
        std::ranges::move(read(text, from, to, m_settings.ownerAddresses, m_settings.localZone),
                          std::back_inserter(events));
    }
    return events;
}

std::vector<CalendarEvent> IcsCalendarStore::read(std::string_view text,
                                                  SystemTime from,
                                                  SystemTime to,
                                                  const std::vector<std::string> &ownerAddresses,
                                                  const QTimeZone &localZone)
{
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
