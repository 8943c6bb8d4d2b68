/*
 * Places iCalendar times on the time line and turns instants back into calendar times, to the
 * second. The constructor settles the zone for a property; instant() and wallTime() then go
 * through the same cases in the same order: dates in the local zone, UTC times, the file's own
 * zone, else the zone found by name or the local one. The two must stay in step, or a time would
 * not survive the way there and back.
 */
#include "IcsPlacement.h"

#include <algorithm>

#include <QByteArray>
#include <QDateTime>

namespace {

Instant fromSeconds(qint64 seconds)
{
    return Instant(std::chrono::seconds(seconds));
}

} // namespace

Instant toInstant(SystemTime time)
{
    // Rounds towards the past, before 1970 as well: half a second before the epoch becomes -1, not
    // 0.
    return std::chrono::floor<std::chrono::seconds>(time);
}

SystemTime toSystemTime(Instant instant)
{
    // Whole seconds reach further than a clock with finer ticks, so a far instant could overflow;
    // with 64-bit nanoseconds the range ends in 2262. Rounding inwards keeps both bounds
    // convertible.
    const Instant earliest = std::chrono::ceil<std::chrono::seconds>(SystemTime::min());
    const Instant latest = std::chrono::floor<std::chrono::seconds>(SystemTime::max());
    return std::clamp(instant, earliest, latest);
}

IcsPlacement::IcsPlacement(icalcomponent *calendar,
                           icalproperty *property,
                           const QTimeZone &localZone)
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
        // The zone belongs to the calendar component, which must therefore outlive its use here.
        // Null, when the file has no such zone, leaves m_zone local.
        m_fileZone = icalcomponent_get_timezone(calendar, name);
    }
}

Instant IcsPlacement::instant(icaltimetype time) const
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

// `like` gives the form of the result, not its value: 22:13:20 UTC becomes 23:13:20 in a zone one
// hour ahead, but stays 22:13:20 when `like` is in UTC.
icaltimetype IcsPlacement::wallTime(Instant instant, icaltimetype like) const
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
        return icaltime_from_timet_with_zone(time_t(seconds), 0, icaltimezone_get_utc_timezone());
    }
    if (m_fileZone != nullptr) {
        icaltimetype time = icaltime_from_timet_with_zone(time_t(seconds), 0, m_fileZone);
        // Cleared so that the result is bare clock fields, as in the m_zone case below.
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
