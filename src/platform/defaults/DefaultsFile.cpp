/*
 * Loads and saves the settings file, leaving the JSON itself to the format functions. Loading
 * separates three outcomes: no file, a decoded file, and an unreadable one, which is renamed out
 * of the way before an empty set is returned. Saving encodes first, then makes the folder, then
 * writes through QSaveFile, so a failure at any step leaves the existing file alone. Problems on
 * both paths are logged to lcDefaults.
 */
#include "DefaultsFile.h"

#include <system_error>

#include <QFile>
#include <QSaveFile>

#include "platform/defaults/DefaultsFormat.h"
#include "platform/defaults/DefaultsLog.h"

namespace fs = std::filesystem;

namespace {

QString qtPath(const fs::path &path)
{
    return QFile::decodeName(path.c_str());
}

std::optional<std::string> readWholeFile(const fs::path &file)
{
    QFile in(qtPath(file));
    if (!in.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray contents = in.readAll();
    // On a read error readAll returns whatever it got so far, so without this check a partial file
    // would go on to be decoded.
    if (in.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return contents.toStdString();
}

bool moveAside(const fs::path &file)
{
    fs::path corrupt = file;
    // Appends to the whole name, so "defaults.json" becomes "defaults.json.corrupt" and stays in
    // the same folder, where a rename needs no copying.
    corrupt += ".corrupt";
    std::error_code error;
    fs::rename(file, corrupt, error);
    if (error) {
        qCCritical(lcDefaults) << "cannot move the unreadable defaults file" << qtPath(file) << "to"
                               << qtPath(corrupt) << ":" << error.message().c_str()
                               << "- it is kept and nothing will be saved over it";
        return false;
    }
    qCWarning(lcDefaults) << "the defaults file" << qtPath(file) << "is unreadable; moved to"
                          << qtPath(corrupt) << "and starting with no settings";
    return true;
}

bool makeFolder(const fs::path &folder)
{
    std::error_code error;
    // An empty path means the file has no folder part, so there is nothing to make. A folder that
    // already exists keeps its permissions; the owner-only mode is set just on one made here.
    if (folder.empty() || fs::is_directory(folder, error)) {
        return true;
    }
    // This call resets error, so a failed lookup above does not count against a folder that can be
    // created.
    fs::create_directories(folder, error);
    if (!error) {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    }
    if (error) {
        qCWarning(lcDefaults) << "cannot make the defaults folder" << qtPath(folder) << ":"
                              << error.message().c_str();
        return false;
    }
    return true;
}

// A short write is no error to Qt; writing on until nothing more goes in yields the real reason.
bool writeAll(QSaveFile &out, std::string_view text)
{
    while (!text.empty()) {
        const qint64 written = out.write(text.data(), static_cast<qint64>(text.size()));
        // Zero is treated as failure as well, since a write that makes no progress would otherwise
        // loop forever.
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

std::optional<DefaultsValues> loadDefaultsFile(const fs::path &file)
{
    if (!QFile::exists(qtPath(file))) {
        return DefaultsValues{};
    }
    const std::optional<std::string> text = readWholeFile(file);
    // A file that cannot be read and one that cannot be decoded end up the same: decoded is empty
    // and the file is moved aside.
    std::optional<DecodedDefaults> decoded = text ? decodeDefaults(*text) : std::nullopt;
    if (!decoded) {
        return moveAside(file) ? std::optional(DefaultsValues{}) : std::nullopt;
    }
    // One bad entry does not cost the others: it is logged by key and left out of the result. The
    // file is not changed here, so the entry stays on disk until the next save.
    for (const std::string &key : decoded->skippedKeys) {
        qCWarning(lcDefaults) << "skipping the unreadable setting" << key.c_str() << "in"
                              << qtPath(file);
    }
    return std::move(decoded->values);
}

bool saveDefaultsFile(const fs::path &file, const DefaultsValues &values)
{
    const std::optional<std::string> text = encodeDefaults(values);
    if (!text) {
        qCWarning(lcDefaults) << "cannot write the settings as JSON; not saved";
        return false;
    }
    if (!makeFolder(file.parent_path())) {
        return false;
    }
    QSaveFile out(qtPath(file));
    // The order matters: permissions are narrowed before any text is written, so the settings are
    // not exposed under a wider mode. commit() then replaces the target; if an earlier step fails
    // it is not reached, and QSaveFile discards its temporary file.
    const bool saved = out.open(QIODevice::WriteOnly)
        && out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && writeAll(out, *text) && out.commit();
    if (!saved) {
        qCWarning(lcDefaults) << "cannot save the settings to" << qtPath(file) << ":"
                              << out.errorString() << "- the previous file is unchanged";
    }
    return saved;
}
