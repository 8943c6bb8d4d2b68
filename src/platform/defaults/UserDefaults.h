#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/defaults/DefaultsValue.h"

// The program's settings, each kept with its kind. The file store and the in-memory store are the
// same class; they differ only in how a change is made lasting.
class UserDefaults
{
public:
    static std::unique_ptr<UserDefaults> inMemory();
    // Loads the file if it exists (a file that cannot be read as ours is moved aside to
    // "<name>.corrupt" and logged, and the store starts empty); every change is saved at once.
    static std::unique_ptr<UserDefaults> atPath(std::filesystem::path file);
    // $XDG_CONFIG_HOME/pendrowel-display/defaults.json; the folder is made with mode 0700.
    static std::filesystem::path standardPath();

    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // Empty when the key is absent or holds another kind. T is one of DefaultsValue's kinds.
    template<class T>
    std::optional<T> get(std::string_view key) const;
    bool has(std::string_view key) const;

    // False when the change could not be saved: it stays in memory, the previous file stays intact
    // and a warning is logged. A value that would not survive a restart (NaN, an infinity, text
    // that is not UTF-8) is refused: false, and the store is left as it was.
    bool set(std::string_view key, DefaultsValue value);
    // False when the removal could not be saved (it still holds in memory).
    bool remove(std::string_view key);

private:
    // Makes the whole set of values lasting; false when that failed.
    using Persist = std::function<bool(const DefaultsValues &)>;

    UserDefaults(DefaultsValues values, Persist persist);

    DefaultsValues m_values;
    Persist m_persist;
};

template<class T>
std::optional<T> UserDefaults::get(std::string_view key) const
{
    const auto found = m_values.find(key);
    if (found == m_values.end()) {
        return std::nullopt;
    }
    if (const T *value = std::get_if<T>(&found->second)) {
        return *value;
    }
    return std::nullopt;
}
