// libFuzzer target for one calendar file as the phone reads it: the iCalendar text, read over a
// week's span, then turned into the agenda. Every event read must overlap the span and carry
// UTF-8 text only, and the agenda must always be writable as JSON. Built only by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <QCoreApplication>

#include "TolvoKit/CalendarReader.h"
#include "core/Iso8601.h"
#include "core/Json.h"
#include "core/Text.h"
#include "platform/calendar/IcsCalendarStore.h"
#include "platform/calendar/IcsReader.h"

namespace {

void require(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

bool utf8(const std::optional<std::string> &text)
{
    return !text || isValidUtf8(*text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The store reads no larger file.
    if (size > IcsCalendarStore::maxFileBytes) {
        return 0;
    }
    static const SystemTime from = *parseIso8601("2026-03-25T11:00:00Z");
    static const SystemTime to = from + CalendarReader::lookBack + CalendarReader::lookAhead;
    static const QTimeZone local("Europe/Berlin");
    const std::vector<CalendarEvent> events =
        IcsReader::read(std::string_view(reinterpret_cast<const char *>(data), size),
                        from,
                        to,
                        {"owner@example.com"},
                        local);
    std::vector<CalendarReader::RawEvent> raw;
    for (const CalendarEvent &event : events) {
        require(event.start < to && event.end > from && event.start <= event.end);
        require(utf8(event.title) && utf8(event.url) && utf8(event.location) && utf8(event.notes));
        raw.push_back(CalendarReader::RawEvent::from(event));
    }
    Json agenda = Json::array();
    for (const AgendaEvent &meeting : CalendarReader::agenda(std::move(raw), false)) {
        agenda.push_back(meeting.toJson());
    }
    (void)writeCompact(agenda);
    return 0;
}
