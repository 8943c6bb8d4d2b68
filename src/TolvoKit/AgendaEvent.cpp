/*
 * Holds a calendar event in the form it travels in, with dates as text, and picks the events worth
 * offering to join. The public constructor formats times into that text, and the filter reads them
 * back when it needs to compare. JSON reading and writing use the same five fields, and reading
 * leaves the date text unchecked until the filter meets it.
 */
#include "AgendaEvent.h"

#include "MeetingLink.h"
#include "core/Iso8601.h"
#include "core/Text.h"

namespace {

// "YYYY-MM-DDTHH:MM:SSZ"
constexpr std::size_t dateFormLength = 20;

} // namespace

AgendaEvent::AgendaEvent(std::string_view fullTitle,
                         SystemTime startTime,
                         SystemTime endTime,
                         bool isAllDay,
                         std::string link)
    : title(graphemePrefix(fullTitle, maxTitleCharacters))
    , start(formatDate(startTime))
    , end(formatDate(endTime))
    , allDay(isAllDay)
    , url(std::move(link))
{}

std::string AgendaEvent::formatDate(SystemTime time)
{
    return formatIso8601(time);
}

std::optional<SystemTime> AgendaEvent::readDate(std::string_view text)
{
    // The shared reader also takes a fraction of a second, which this form has not.
    if (text.size() != dateFormLength) {
        return std::nullopt;
    }
    return parseIso8601(text);
}

// Keeps the input's order and stops at the limit, so the caller's sorting decides which events
// win; a limit of 0 gives an empty list. Events with an unreadable date or a link of no known
// provider are skipped without counting.
std::vector<AgendaEvent> AgendaEvent::joinable(const std::vector<AgendaEvent> &events,
                                               SystemTime now,
                                               double windowSeconds,
                                               std::size_t limit)
{
    std::vector<AgendaEvent> kept;
    for (const AgendaEvent &event : events) {
        if (kept.size() >= limit) {
            break;
        }
        const std::optional<SystemTime> startsAt = event.startDate();
        const std::optional<SystemTime> endsAt = event.endDate();
        if (event.allDay || !startsAt || !endsAt || !MeetingLink::provider(event.url)) {
            continue;
        }
        // In seconds of a double, so that no window can overflow the clock.
        const double startsIn = std::chrono::duration<double>(*startsAt - now).count();
        // A meeting under way has a negative startsIn and stays until its end. With a window of
        // 600 s, one starting in 599 s is kept and one starting in exactly 600 s is not.
        if (*endsAt > now && startsIn < windowSeconds) {
            kept.push_back(event);
        }
    }
    return kept;
}

// A single missing or wrongly typed field rejects the whole event. The title is taken as it
// stands, without the shortening the constructor does.
std::optional<AgendaEvent> AgendaEvent::fromJson(const Json &json)
{
    Field<std::string> title = readField<std::string>(json, "title");
    Field<std::string> start = readField<std::string>(json, "start");
    Field<std::string> end = readField<std::string>(json, "end");
    const Field<bool> allDay = readField<bool>(json, "allDay");
    Field<std::string> url = readField<std::string>(json, "url");
    if (!title || !start || !end || !allDay || !url) {
        return std::nullopt;
    }
    AgendaEvent event;
    event.title = std::move(*title.value);
    event.start = std::move(*start.value);
    event.end = std::move(*end.value);
    event.allDay = *allDay.value;
    event.url = std::move(*url.value);
    return event;
}

Json AgendaEvent::toJson() const
{
    return {{"title", title}, {"start", start}, {"end", end}, {"allDay", allDay}, {"url", url}};
}
