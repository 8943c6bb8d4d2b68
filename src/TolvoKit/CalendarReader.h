#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "TolvoKit/AgendaEvent.h"
#include "core/Clock.h"
#include "platform/calendar/CalendarStore.h"

// The calendar permission as the engine sees it.
enum class CalendarAccess {
    unknown, // the owner was never asked
    granted, // full access to events
    denied, // anything else: restricted, denied, or write-only
};

// Turns the owner's calendars into the agenda: the video meetings from an hour ago to a week
// ahead, in start order. Keeps no state of its own; the store must outlive it. Main thread.
class CalendarReader
{
public:
    static constexpr std::chrono::seconds lookBack{3600};
    static constexpr std::chrono::seconds lookAhead{604800};
    static constexpr std::size_t maxMeetings = 60;
    // Calendar texts come from whoever sent the invitation: only this much of each is searched
    // for a meeting link, and only this many events of one read are looked at, the earliest.
    static constexpr std::size_t maxSearchedTextBytes = 64 * 1024;
    static constexpr std::size_t maxEventsRead = 10000;

    // One event with what the agenda's rules read of it.
    struct RawEvent
    {
        std::string title; // "Meeting" for an event without a title
        SystemTime start{};
        SystemTime end{};
        bool allDay = false;
        bool cancelled = false;
        std::array<std::optional<std::string>, 3> texts{}; // URL, location, notes
        bool declined = false; // by the owner
        bool unanswered = false; // by the owner

        static RawEvent from(const CalendarEvent &event);
    };

    explicit CalendarReader(CalendarStore &calendarStore);

    CalendarStore &store;

    static CalendarAccess accessOf(CalendarStore::Authorization authorization);

    // Never asks the owner.
    CalendarAccess access() const;
    // Asks the owner only when they were never asked; then what the store says. Never throws.
    QCoro::Task<CalendarAccess> requestAccess() const;
    // Empty without full access; never asks.
    std::vector<AgendaEvent> upcomingMeetings(SystemTime now, bool skipUnanswered) const;

    // The agenda's rules on their own: start order (ties keep their order), no cancelled or
    // declined events (nor unanswered ones when asked), only those with a meeting link, one per
    // start and link, at most 60.
    static std::vector<AgendaEvent> agenda(std::vector<RawEvent> events, bool skipUnanswered);
};
