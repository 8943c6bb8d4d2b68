#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QTimeZone>

#include "platform/calendar/CalendarStore.h"

class UserDefaults;

// The owner's calendars as the iCalendar (.ics) files of one folder, read afresh on every call
// (IcsReader reads each). The owner's permission is a consent kept in the user defaults and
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

    // The defaults must outlive the store.
    IcsCalendarStore(Settings settings, UserDefaults &defaults, ConsentPrompt prompt);

    Authorization authorization() const override;
    QCoro::Task<> requestFullAccess() override;
    // The events of the folder's files that overlap the span: files in name order, each in its
    // own order, a recurring event's occurrences in time order. A file that is too large or
    // does not read as iCalendar is passed over.
    std::vector<CalendarEvent> events(SystemTime from, SystemTime to) const override;

private:
    bool folderReadable() const;

    Settings m_settings;
    UserDefaults &m_defaults;
    ConsentPrompt m_prompt;
};
