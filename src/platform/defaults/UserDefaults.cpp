/*
 * Keeps settings in a map and passes the whole map to a persist callback after a change. The
 * factories differ in the starting values and in that callback: it does nothing, writes the file,
 * or refuses to write when an unreadable file could not be moved away. Lookups use the map alone,
 * so the file is read just once, when the store is created.
 */
#include "UserDefaults.h"

#include <QFile>
#include <QStandardPaths>

#include "platform/defaults/DefaultsFile.h"
#include "platform/defaults/DefaultsFormat.h"
#include "platform/defaults/DefaultsLog.h"

namespace {

constexpr std::string_view folderName = "pendrowel-display";
constexpr std::string_view fileName = "defaults.json";

} // namespace

UserDefaults::UserDefaults(DefaultsValues values, Persist persist)
    : m_values(std::move(values))
    , m_persist(std::move(persist))
{}

std::unique_ptr<UserDefaults> UserDefaults::inMemory()
{
    // Reports success without storing anything, so callers see the same results as with a working
    // file.
    return std::unique_ptr<UserDefaults>(
        new UserDefaults({}, [](const DefaultsValues &) { return true; }));
}

std::unique_ptr<UserDefaults> UserDefaults::atPath(std::filesystem::path file)
{
    std::optional<DefaultsValues> loaded = loadDefaultsFile(file);
    if (!loaded) {
        // The store still works in memory, starting empty, but each attempt to save returns false
        // and leaves the file untouched.
        return std::unique_ptr<UserDefaults>(new UserDefaults({}, [](const DefaultsValues &) {
            qCWarning(lcDefaults) << "not saved: the unreadable defaults file is kept in place";
            return false;
        }));
    }
    // The path is moved into the callback, which then owns it; loading has to come first because
    // it still needs the path.
    return std::unique_ptr<UserDefaults>(
        new UserDefaults(std::move(*loaded),
                         [file = std::move(file)](const DefaultsValues &values) {
                             return saveDefaultsFile(file, values);
                         }));
}

std::filesystem::path UserDefaults::standardPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::filesystem::path(QFile::encodeName(base).toStdString()) / folderName / fileName;
}

bool UserDefaults::has(std::string_view key) const
{
    return m_values.contains(key);
}

bool UserDefaults::set(std::string_view key, DefaultsValue value)
{
    std::string name(key);
    // Checked before the map changes: since every save writes all settings, one value that cannot
    // be encoded would block the saving of all the others.
    if (!survivesFileFormat(name, value)) {
        qCWarning(lcDefaults) << "refusing a value for" << name.c_str()
                              << "that the settings file cannot hold";
        return false;
    }
    // The map is updated before saving, so after a failed save the new value is still held in
    // memory and goes out with the next successful one.
    m_values.insert_or_assign(std::move(name), std::move(value));
    return m_persist(m_values);
}

bool UserDefaults::remove(std::string_view key)
{
    const auto found = m_values.find(key);
    if (found == m_values.end()) {
        // Removing an absent key counts as success and does not rewrite the file.
        return true;
    }
    m_values.erase(found);
    return m_persist(m_values);
}
