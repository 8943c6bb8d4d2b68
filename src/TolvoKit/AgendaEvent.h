#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Clock.h"
#include "core/Json.h"

// A meeting as it leaves the phone, plainly in the agenda push or inside the sealed agenda. Its
// times are texts in the agenda's date form: "2025-01-02T03:04:05Z", UTC, whole seconds.
struct AgendaEvent
{
    static constexpr std::size_t maxTitleCharacters = 200;

    std::string title;
    std::string start;
    std::string end;
    bool allDay = false;
    std::string url; // the meeting link as found in the calendar

    AgendaEvent() = default;
    // Keeps the first 200 characters of the title and writes the times in the date form.
    AgendaEvent(std::string_view fullTitle,
                SystemTime startTime,
                SystemTime endTime,
                bool isAllDay,
                std::string link);

    // The date form, written and read back: only the exact form, no fraction of a second.
    static std::string formatDate(SystemTime time);
    static std::optional<SystemTime> readDate(std::string_view text);

    std::optional<SystemTime> startDate() const { return readDate(start); }

    std::optional<SystemTime> endDate() const { return readDate(end); }

    // The first `limit` events, in list order, that are not all-day, have readable times and a
    // recognised meeting link, end after `now` and start before `now` + `windowSeconds`.
    static std::vector<AgendaEvent> joinable(const std::vector<AgendaEvent> &events,
                                             SystemTime now,
                                             double windowSeconds,
                                             std::size_t limit);

    // Takes the five keys as they stand (the title is not cut, the times are not checked); none
    // unless all five hold their kind. Other keys are ignored.
    static std::optional<AgendaEvent> fromJson(const Json &json);
    Json toJson() const;

    bool operator==(const AgendaEvent &) const = default;
};
