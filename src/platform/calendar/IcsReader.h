#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <QTimeZone>

#include "platform/calendar/CalendarStore.h"

// Reads iCalendar text (RFC 5545) as the agenda needs it: text in, events out, nothing kept.
// Invitations inside a text come from anyone, so every rule is bounded. iCalendar marks no
// attendee as "the owner": an attendee whose mailto address is one of the owner's (in any case)
// is.
namespace IcsReader {

// Recurrence steps looked at in one text, so that no rule runs unbounded. A series without a
// count takes its steps from just before the span; one with a count from its beginning.
inline constexpr std::size_t maxRecurrenceSteps = 20000;
// Occurrences of one event read in the span: far more than the agenda keeps.
inline constexpr std::size_t maxOccurrences = 1000;

// The events of one text that overlap the span, each in the text's order, a recurring event's
// occurrences in time order; none when it does not read. `ownerAddresses` without "mailto:";
// DATE values and times without a zone are placed in `localZone`.
std::vector<CalendarEvent> read(std::string_view text,
                                SystemTime from,
                                SystemTime to,
                                const std::vector<std::string> &ownerAddresses,
                                const QTimeZone &localZone);

} // namespace IcsReader
