#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "platform/calendar/CalendarStore.h"

// A calendar store whose permission, answer to the prompt and events the test sets. It counts
// the prompts and remembers each span it was asked for.
class SimCalendarStore final : public CalendarStore
{
public:
    Authorization authorization() const override { return status; }

    QCoro::Task<> requestFullAccess() override;
    std::vector<CalendarEvent> events(SystemTime from, SystemTime to) const override;

    Authorization status = Authorization::notDetermined;
    // What the owner answers when prompted; none: the request fails and nothing changes.
    std::optional<Authorization> promptAnswer = Authorization::fullAccess;
    // All events; a read gives those that overlap its span, in this order.
    std::vector<CalendarEvent> calendar;

    int prompts = 0;
    mutable std::vector<std::pair<SystemTime, SystemTime>> spansRead;
};
