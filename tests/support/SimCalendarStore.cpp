/*
 * Answers the permission prompt and event reads from what the test has set, noting each call.
 */
#include "SimCalendarStore.h"

#include <stdexcept>

QCoro::Task<> SimCalendarStore::requestFullAccess()
{
    ++prompts;
    if (!promptAnswer) {
        throw std::runtime_error("the calendar could not ask");
    }
    status = *promptAnswer;
    co_return;
}

std::vector<CalendarEvent> SimCalendarStore::events(SystemTime from, SystemTime to) const
{
    spansRead.emplace_back(from, to);
    std::vector<CalendarEvent> found;
    for (const CalendarEvent &event : calendar) {
        // Touching is not overlapping: an event from 9 to 10 misses a span from 10 to 11.
        if (event.start < to && event.end > from) {
            found.push_back(event);
        }
    }
    return found;
}
