/*
 * Loads and saves the owner's sharing choices and applies them to the events about to leave the
 * phone. The filtering by day runs first and the hiding of titles second, on what is left. The
 * choice about unanswered invitations is only stored and loaded here; outgoing does not look at
 * it.
 */
#include "ShareSettings.h"

#include <algorithm>
#include <string_view>

#include <QDateTime>
#include <QTimeZone>

#include "PhoneTexts.h"
#include "platform/defaults/UserDefaults.h"

namespace {

// The names under which the choices are stored. A renamed key would read as missing, and that
// choice would fall back to false, which shares more.
constexpr std::string_view hideTitlesKey = "shareHideTitles";
constexpr std::string_view todayOnlyKey = "shareTodayOnly";
constexpr std::string_view skipUnansweredKey = "shareSkipUnanswered";

bool flag(const UserDefaults &defaults, std::string_view key)
{
    return defaults.get<bool>(key).value_or(false);
}

// The start of the day after the one holding `now` in `zone`; none when the zone cannot form it.
std::optional<SystemTime> nextDayStart(SystemTime now, const QTimeZone &zone)
{
    using namespace std::chrono;
    const qint64 nowMs = duration_cast<milliseconds>(now.time_since_epoch()).count();
    const QDateTime here = QDateTime::fromMSecsSinceEpoch(nowMs, zone);
    // startOfDay knows the days whose midnight a clock change skips.
    const QDateTime cut = here.date().startOfDay(zone).addDays(1);
    if (!here.isValid() || !cut.isValid()) {
        return std::nullopt;
    }
    return SystemTime(milliseconds(cut.toMSecsSinceEpoch()));
}

} // namespace

ShareSettings ShareSettings::fromDefaults(const UserDefaults &defaults)
{
    return {.hideTitles = flag(defaults, hideTitlesKey),
            .todayOnly = flag(defaults, todayOnlyKey),
            .skipUnanswered = flag(defaults, skipUnansweredKey)};
}

void ShareSettings::save(UserDefaults &defaults) const
{
    defaults.set(hideTitlesKey, hideTitles);
    defaults.set(todayOnlyKey, todayOnly);
    defaults.set(skipUnansweredKey, skipUnanswered);
}

std::vector<AgendaEvent> ShareSettings::outgoing(std::vector<AgendaEvent> events,
                                                 SystemTime now,
                                                 const QTimeZone &zone) const
{
    if (todayOnly) {
        if (const std::optional<SystemTime> cut = nextDayStart(now, zone)) {
            std::erase_if(events, [&](const AgendaEvent &event) {
                // An event starting exactly at the cut is left out, and one starting a millisecond
                // earlier stays. An event without a readable start is left out too.
                const std::optional<SystemTime> start = event.startDate();
                return !start || *start >= *cut;
            });
        }
    }
    if (hideTitles) {
        // The events were taken by value, so overwriting titles here leaves the caller's own list
        // unchanged unless it was moved in.
        for (AgendaEvent &event : events) {
            event.title = std::string(phoneTexts::hiddenTitle);
        }
    }
    return events;
}
