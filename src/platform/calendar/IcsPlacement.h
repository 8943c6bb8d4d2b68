#pragma once

#include <chrono>

#include <QTimeZone>

#include <libical/ical.h>

#include "platform/calendar/CalendarStore.h"

// Times are worked out in whole seconds, which hold any year a file may name; SystemTime
// (nanoseconds) does not.
using Instant = std::chrono::sys_seconds;

Instant toInstant(SystemTime time);

// An event that overlaps the span may still begin or end in a year SystemTime cannot hold.
SystemTime toSystemTime(Instant instant);

// Where the times of one property lie: UTC, a named zone, a zone the file itself defines, or
// the owner's local zone (DATE values and floating times).
class IcsPlacement
{
public:
    // `calendar` and `property` may be null: the owner's local zone.
    IcsPlacement(icalcomponent *calendar, icalproperty *property, const QTimeZone &localZone);

    // The owner's local midnight that begins a DATE, or the instant of a DATE-TIME.
    Instant instant(icaltimetype time) const;
    // The instant as a time of the same kind as `like` (a DATE, UTC or a wall time of this
    // zone), as a recurrence steps through them.
    icaltimetype wallTime(Instant instant, icaltimetype like) const;

private:
    QTimeZone m_local;
    QTimeZone m_zone;
    icaltimezone *m_fileZone = nullptr;
};
