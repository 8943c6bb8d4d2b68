/*
 * Finds the bundle the program runs from and reads the versions that updates are compared with.
 * The running bundle comes from the executable's path, and its version from the Info.plist inside;
 * both are kept in function statics, so the first call fixes the answer for the life of the
 * process. The system version is read anew on each call from two small text files under a given
 * root. Missing or unreadable input gives none, except for the system version, which falls back to
 * zeros.
 */
#include <fstream>
#include <sstream>

#include <QFile>
#include <QXmlStreamReader>

#include "Updater.h"

namespace Updater {

namespace {

// An Info.plist is a few hundred bytes; anything much larger is not ours.
constexpr qint64 infoPlistMaxBytes = 64 * 1024;
constexpr std::size_t osReleaseMaxBytes = 64 * 1024;

// The text of the top dictionary's `key`, when it is a string.
std::optional<std::string> plistString(const QByteArray &xml, QStringView key)
{
    QXmlStreamReader reader(xml);
    int depth = 0;
    bool keyFound = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // plist > dict > key/string: the top dictionary's entries are at depth 3.
            if (depth == 3 && reader.name() == u"key") {
                // Set anew at each key, so a match holds only for the value right after it. Keys
                // of a nested dictionary lie at depth 4 or more and are passed over.
                keyFound = reader.readElementText() == key;
                // readElementText has already consumed the end tag, so the loop will not see it
                // and the depth is lowered here.
                --depth;
            } else if (depth == 3 && keyFound) {
                if (reader.name() != u"string") {
                    return std::nullopt;
                }
                return reader.readElementText().toStdString();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return std::nullopt;
}

std::optional<std::string> readBounded(const Path &path, std::size_t maxBytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // One byte beyond the limit tells a file that just fits from one too long: 65536 bytes are
    // accepted, 65537 refused.
    std::string text(maxBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > maxBytes) {
        return std::nullopt;
    }
    return text;
}

std::string unquoted(std::string value)
{
    // The size check keeps a lone quote from counting as both ends. Quotes that do not match are
    // left in place.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::optional<Version> osReleaseVersion(const Path &file)
{
    const auto text = readBounded(file, osReleaseMaxBytes);
    if (!text) {
        return std::nullopt;
    }
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        // The first such line decides, even if its value does not parse.
        if (line.starts_with("VERSION_ID=")) {
            return Version::parse(unquoted(line.substr(std::string_view("VERSION_ID=").size())));
        }
    }
    return std::nullopt;
}

std::optional<Version> debianVersion(const Path &file)
{
    auto text = readBounded(file, osReleaseMaxBytes);
    if (!text) {
        return std::nullopt;
    }
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) {
        text->pop_back();
    }
    return Version::parse(*text);
}

} // namespace

std::optional<Path> bundleContaining(const Path &executable)
{
    // For "/opt/A.app/Contents/MacOS/run" the three steps up end at "/opt/A.app". The executable's
    // own name is not checked.
    const Path macOS = executable.parent_path();
    const Path contents = macOS.parent_path();
    const Path bundle = contents.parent_path();
    if (!executable.is_absolute() || macOS.filename() != "MacOS"
        || contents.filename() != "Contents" || bundle.extension() != ".app") {
        return std::nullopt;
    }
    return bundle;
}

Path executableIn(const Path &bundle)
{
    return bundle / "Contents/MacOS" / executableName;
}

const std::optional<Path> &runningBundle()
{
    static const std::optional<Path> bundle = []() -> std::optional<Path> {
        std::error_code error;
        // On Linux this link follows the file when it is moved, so the first call must come before
        // an install moves the bundle.
        const Path executable = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::nullopt : bundleContaining(executable);
    }();
    return bundle;
}

const std::optional<Version> &current()
{
    static const std::optional<Version> running =
        runningBundle() ? version(*runningBundle()) : std::nullopt;
    return running;
}

const std::optional<std::string> &currentText()
{
    static const std::optional<std::string> running =
        runningBundle() ? versionText(*runningBundle()) : std::nullopt;
    return running;
}

Version system(const Path &root)
{
    const std::optional<Version> release = osReleaseVersion(root / "etc/os-release");
    const std::optional<Version> debian = debianVersion(root / "etc/debian_version");
    // With "12" and "12.5" the finer 12.5 wins; with "12" and "13.1" the majors differ and 12
    // stays.
    if (release && debian && debian->parts[0] == release->parts[0]) {
        return *debian;
    }
    if (release) {
        return *release;
    }
    // Without a release version the Debian one alone does not count.
    return Version{};
}

std::optional<Version> version(const Path &bundle)
{
    const auto text = versionText(bundle);
    return text ? Version::parse(*text) : std::nullopt;
}

std::optional<std::string> versionText(const Path &bundle)
{
    QFile file(QString::fromStdString((bundle / "Contents/Info.plist").native()));
    // Checked before reading, so that an oversized file is refused instead of being cut off and
    // half parsed.
    if (!file.open(QIODevice::ReadOnly) || file.size() > infoPlistMaxBytes) {
        return std::nullopt;
    }
    return plistString(file.read(infoPlistMaxBytes), u"CFBundleShortVersionString");
}

} // namespace Updater
