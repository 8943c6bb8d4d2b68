/*
 * Reads calendar events from the .ics files of a folder and keeps the owner's consent in the user
 * defaults. authorization() combines both: the folder must be readable and the stored answer yes.
 * requestFullAccess() fills in a missing answer, and events() finds, sorts and reads the files
 * without looking at the consent, which is left to its caller.
 */
#include "IcsCalendarStore.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

#include "IcsReader.h"
#include "core/Text.h"
#include "platform/defaults/UserDefaults.h"

IcsCalendarStore::IcsCalendarStore(Settings settings, UserDefaults &defaults, ConsentPrompt prompt)
    : m_settings(std::move(settings))
    , m_defaults(defaults)
    , m_prompt(std::move(prompt))
{}

bool IcsCalendarStore::folderReadable() const
{
    std::error_code error;
    return std::filesystem::is_directory(m_settings.folder, error)
        && ::access(m_settings.folder.c_str(), R_OK | X_OK) == 0;
}

CalendarStore::Authorization IcsCalendarStore::authorization() const
{
    // Ahead of the consent, so that an unreadable folder never leads to a prompt.
    if (!folderReadable()) {
        return Authorization::denied;
    }
    const std::optional<bool> consent = m_defaults.get<bool>(consentKey);
    if (!consent) {
        return Authorization::notDetermined;
    }
    return *consent ? Authorization::fullAccess : Authorization::denied;
}

QCoro::Task<> IcsCalendarStore::requestFullAccess()
{
    if (authorization() != Authorization::notDetermined || !m_prompt) {
        co_return;
    }
    // The store outlives the prompt; the answer is kept as the owner gave it.
    UserDefaults &defaults = m_defaults;
    const bool agreed = co_await m_prompt();
    // A refusal is stored too, so the owner is not asked again.
    defaults.set(consentKey, agreed);
}

std::vector<CalendarEvent> IcsCalendarStore::events(SystemTime from, SystemTime to) const
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator(m_settings.folder, error);
         !error && entry != std::filesystem::directory_iterator();
         entry.increment(error)) {
        // An error code of its own: an entry whose type cannot be read is skipped without ending
        // the listing.
        std::error_code kindError;
        if (entry->is_regular_file(kindError)
            && asciiLower(entry->path().extension().string()) == ".ics") {
            files.push_back(entry->path());
        }
    }
    std::ranges::sort(files);

    std::vector<CalendarEvent> events;
    for (const std::filesystem::path &file : files) {
        std::ifstream in(file, std::ios::binary);
        // One byte beyond the limit tells a file of exactly 1,048,576 bytes, which is read, from a
        // larger one, which is skipped.
        std::string text(maxFileBytes + 1, '\0');
        in.read(text.data(), std::streamsize(text.size()));
        // Reaching the end early sets the fail bit, which is normal here; only bad() means a read
        // error.
        if (in.bad() || std::size_t(in.gcount()) > maxFileBytes) {
            continue;
        }
        text.resize(std::size_t(in.gcount()));
        std::ranges::move(
            IcsReader::read(text, from, to, m_settings.ownerAddresses, m_settings.localZone),
            std::back_inserter(events));
    }
    return events;
}
