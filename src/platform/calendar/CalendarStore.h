#pragma once

#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/Clock.h"

// One event of the owner's calendars, reduced to what the phone's agenda reads of it.
struct CalendarEvent
{
    enum class Status {
        none,
        tentative,
        confirmed,
        cancelled,
    };

    // One invited person, as the event lists them.
    struct Attendee
    {
        // How the person answered the invitation.
        enum class Participation {
            unknown,
            pending, // not answered yet
            accepted,
            declined,
            tentative,
            delegated,
            completed,
            inProcess,
        };

        bool isCurrentUser = false; // the person is the owner of this phone
        Participation status = Participation::unknown;
    };

    std::optional<std::string> title{}; // none: the event has no title at all
    SystemTime start{};
    SystemTime end{};
    bool allDay = false;
    Status status = Status::none;
    std::optional<std::string> url{}; // absolute
    std::optional<std::string> location{};
    std::optional<std::string> notes{};
    std::vector<Attendee> attendees{}; // in the event's order
};

// The owner's calendars as the phone's engine sees them: the owner's permission, the request
// for it, and the events of a span. Main thread.
class CalendarStore
{
public:
    enum class Authorization {
        notDetermined, // the owner was never asked
        fullAccess,
        writeOnly,
        restricted,
        denied,
    };

    virtual ~CalendarStore() = default;

    // What the owner allowed; never asks.
    virtual Authorization authorization() const = 0;
    // Asks the owner for full access to events and ends once they answered. The answer is read
    // from authorization() afterwards; a request that could not be made may throw.
    virtual QCoro::Task<> requestFullAccess() = 0;
    // The events of every calendar that overlap the span, in the store's own order.
    virtual std::vector<CalendarEvent> events(SystemTime from, SystemTime to) const = 0;
};
