#pragma once

#include <vector>

#include "TolvoKit/AgendaEvent.h"
#include "core/Clock.h"

class QTimeZone;
class UserDefaults;

// The owner's three choices of what the agenda shows the car screens.
struct ShareSettings
{
    bool hideTitles = false; // every outgoing title reads "Meeting"
    bool todayOnly = false; // only meetings that start before the next local midnight leave
    bool skipUnanswered =
        false; // unanswered invitations stay off the agenda (the calendar reader's)

    // Each flag from its key ("shareHideTitles", "shareTodayOnly", "shareSkipUnanswered"); a
    // missing key, or one holding another kind, reads as false.
    static ShareSettings fromDefaults(const UserDefaults &defaults);
    void save(UserDefaults &defaults) const;

    // The events as they may leave the phone. `zone` is the owner's calendar: "today" ends at
    // the start of the next day there. An event whose start cannot be read counts as starting in
    // the far future.
    std::vector<AgendaEvent>
    outgoing(std::vector<AgendaEvent> events, SystemTime now, const QTimeZone &zone) const;

    bool operator==(const ShareSettings &) const = default;
};
