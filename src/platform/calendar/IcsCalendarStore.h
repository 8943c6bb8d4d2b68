#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QTimeZone>

#include "platform/calendar/CalendarStore.h"

class UserDefaults;

// The owner's calendars as the iCalendar (.ics) files of one folder, read afresh on every call.
// iCalendar marks no attendee as "the owner": an attendee whose mailto address is one of the
// owner's (in any case) is. The owner's permission is a consent kept in the user defaults and
// asked for through the app; a folder that cannot be read counts as denied. Main thread.
class IcsCalendarStore final : public CalendarStore
{
public:
    // Asks the owner whether the phone may read their calendars; true when they agreed.
    using ConsentPrompt = std::function<QCoro::Task<bool>()>;

    struct Settings
    {
        std::filesystem::path folder;
        std::vector<std::string> ownerAddresses; // without "mailto:"
        // Where DATE values and times without a zone are placed.
        QTimeZone localZone = QTimeZone::systemTimeZone();
    };

    static constexpr std::string_view consentKey = "calendarConsent";
    // Files are the owner's, but invitations inside them come from anyone.
    static constexpr std::uintmax_t maxFileBytes = 1024 * 1024;
    // Recurrence steps looked at in one file, so that no rule runs unbounded. A series without a
    // count takes its steps from just before the span; one with a count from its beginning.
    static constexpr std::size_t maxRecurrenceSteps = 20000;
    // Occurrences of one event read in the span: far more than the agenda keeps.
    static constexpr std::size_t maxOccurrences = 1000;

    // The defaults must outlive the store.
    IcsCalendarStore(Settings settings, UserDefaults &defaults, ConsentPrompt prompt);

    Authorization authorization() const override;
    QCoro::Task<> requestFullAccess() override;
    // The events of the folder's files that overlap the span: files in name order, each in its
    // own order, a recurring event's occurrences in time order. A file that is too large or
    // does not read as iCalendar is passed over.
    std::vector<CalendarEvent> events(SystemTime from, SystemTime to) const override;

    // The events of one iCalendar text that overlap the span; none when it does not read.
    static std::vector<CalendarEvent> read(std::string_view text,
                                           SystemTime from,
                                           SystemTime to,
                                           const std::vector<std::string> &ownerAddresses,
                                           const QTimeZone &localZone);

private:
    bool folderReadable() const;

    Settings m_settings;
    UserDefaults &m_defaults;
    ConsentPrompt m_prompt;
};
