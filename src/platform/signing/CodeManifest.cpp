/*
 * Turns a bundle's tree into a list of entries and that list into JSON text and back. scanBundle
 * describes what is on disk, writeCodeManifest gives the text to be signed, and readCodeManifest
 * parses such text under strict rules for paths, modes and digests. Scanning and reading both
 * return entries sorted by path with unused fields left empty, so the two lists can be compared
 * item by item. One bad item makes the whole result empty rather than being skipped.
 */
#include "CodeManifest.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include "core/Json.h"
#include "platform/files/FileDigest.h"

namespace signing {

namespace fs = std::filesystem;

namespace {

// Drops the file type from st_mode: 0100644 becomes 0644.
constexpr std::uint32_t modeBits = 07777;

const char *kindText(ManifestEntry::Kind kind)
{
    switch (kind) {
    case ManifestEntry::Kind::file:
        return "file";
    case ManifestEntry::Kind::folder:
        return "folder";
    case ManifestEntry::Kind::link:
        return "link";
    }
    return "";
}

// Compares with the names kindText gives, so the reading and writing of a kind cannot drift apart.
std::optional<ManifestEntry::Kind> kindOf(std::string_view text)
{
    for (const auto kind :
         {ManifestEntry::Kind::file, ManifestEntry::Kind::folder, ManifestEntry::Kind::link}) {
        if (text == kindText(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

bool isInSignatureFolder(std::string_view path)
{
    // The slash test keeps a sibling such as "Contents/_CodeSignature2" out of the match. The
    // index is in range: a path that starts with the folder's name but is not equal to it is
    // longer.
    return path == signatureFolder
        || (path.starts_with(signatureFolder) && path[signatureFolder.size()] == '/');
}

bool isBundlePath(std::string_view path)
{
    if (path.empty() || path.front() == '/' || isInSignatureFolder(path)) {
        return false;
    }
    std::size_t begin = 0;
    // The bound includes the size itself so that a trailing slash yields one last empty part: "a/"
    // gives "a", then begin is 2 and the empty part is refused. For "a/b" begin ends at 4, past
    // the size of 3, and the loop stops.
    while (begin <= path.size()) {
        const std::size_t slash = std::min(path.find('/', begin), path.size());
        const std::string_view part = path.substr(begin, slash - begin);
        if (part.empty() || part == "." || part == ".." || part.find('\0') != part.npos) {
            return false;
        }
        begin = slash + 1;
    }
    return true;
}

// Capitals are refused, so a digest has one spelling and can be compared as plain text.
bool isDigest(std::string_view text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::optional<ManifestEntry> readEntry(const Json &item)
{
    const auto path = readField<std::string>(item, "path");
    const auto kindName = readField<std::string>(item, "kind");
    const auto mode = readField<std::int64_t>(item, "mode");
    // The mode is still 64 bits wide here, so a value out of range is refused before the cast
    // below could wrap it: 4294967716 would otherwise turn into 0644.
    if (!path || !kindName || !mode || !isBundlePath(*path.value) || *mode.value < 0
        || *mode.value > static_cast<std::int64_t>(modeBits)) {
        return std::nullopt;
    }
    const auto kind = kindOf(*kindName.value);
    if (!kind) {
        return std::nullopt;
    }
    ManifestEntry entry{*path.value, *kind, static_cast<std::uint32_t>(*mode.value)};
    // A digest is required of a file and a target of a link. Such a field on an item of another
    // kind is ignored and stays empty in the entry, as it does in a scanned one.
    if (*kind == ManifestEntry::Kind::file) {
        const auto digest = readField<std::string>(item, "sha256");
        if (!digest || !isDigest(*digest.value)) {
            return std::nullopt;
        }
        entry.sha256 = *digest.value;
    } else if (*kind == ManifestEntry::Kind::link) {
        const auto target = readField<std::string>(item, "target");
        if (!target || target.value->empty() || target.value->find('\0') != std::string::npos) {
            return std::nullopt;
        }
        entry.target = *target.value;
    }
    return entry;
}

std::optional<std::string> readLink(const fs::path &path)
{
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    if (error) {
        return std::nullopt;
    }
    return target.native();
}

} // namespace

std::string writeCodeManifest(const CodeManifest &manifest)
{
    std::vector<ManifestEntry> entries = manifest.entries;
    // Sorts a copy, so the text, and with it the signature, does not depend on the order in which
    // the caller listed the items.
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return a.path < b.path;
    });
    Json files = Json::array();
    for (const ManifestEntry &entry : entries) {
        Json item = {{"path", entry.path}, {"kind", kindText(entry.kind)}, {"mode", entry.mode}};
        if (entry.kind == ManifestEntry::Kind::file) {
            item["sha256"] = entry.sha256;
        } else if (entry.kind == ManifestEntry::Kind::link) {
            item["target"] = entry.target;
        }
        files.push_back(std::move(item));
    }
    return writeCompact(
        Json{{"identifier", manifest.identifier}, {"team", manifest.team}, {"files", files}});
}

std::optional<CodeManifest> readCodeManifest(std::string_view text)
{
    const std::optional<Json> json = parseJson(text, manifestMaxBytes);
    if (!json || !json->is_object()) {
        return std::nullopt;
    }
    const auto identifier = readField<std::string>(*json, "identifier");
    const auto team = readField<std::string>(*json, "team");
    const auto files = readField<Json::array_t>(*json, "files");
    // The count is tested before the reserve below, which keeps that allocation within
    // manifestMaxEntries.
    if (!identifier || !team || !files || files.value->size() > manifestMaxEntries) {
        return std::nullopt;
    }
    CodeManifest manifest{*identifier.value, *team.value, {}};
    manifest.entries.reserve(files.value->size());
    for (const Json &item : *files.value) {
        std::optional<ManifestEntry> entry = readEntry(item);
        if (!entry) {
            return std::nullopt;
        }
        manifest.entries.push_back(std::move(*entry));
    }
    // The stored order is not relied on. Sorting puts equal paths next to each other for the
    // duplicate search, and gives the order that a comparison with a scanned tree needs.
    std::sort(manifest.entries.begin(), manifest.entries.end(), [](const auto &a, const auto &b) {
        return a.path < b.path;
    });
    const auto twice =
        std::adjacent_find(manifest.entries.begin(),
                           manifest.entries.end(),
                           [](const auto &a, const auto &b) { return a.path == b.path; });
    if (twice != manifest.entries.end()) {
        return std::nullopt;
    }
    return manifest;
}

std::optional<std::vector<ManifestEntry>> scanBundle(const fs::path &bundle)
{
    std::vector<ManifestEntry> entries;
    std::error_code error;
    fs::recursive_directory_iterator it(bundle, error);
    // increment reports through `error` where ++ would throw. A failure to open the bundle or to
    // step further ends the loop, and the test after it turns the partial list into no result.
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        const std::string path = it->path().lexically_relative(bundle).generic_string();
        if (isInSignatureFolder(path)) {
            // Only the folder itself needs its descent switched off; the walk then does not spend
            // time on what lies below.
            if (path == signatureFolder) {
                it.disable_recursion_pending();
            }
            continue;
        }
        // Tested before an item is added: exactly 50,000 items pass, one more fails the scan.
        if (entries.size() == manifestMaxEntries) {
            return std::nullopt;
        }

        struct stat status
        {};

        // lstat describes a link itself, where stat would report the file or folder it points to.
        if (::lstat(it->path().c_str(), &status) != 0) {
            return std::nullopt;
        }
        const auto mode = static_cast<std::uint32_t>(status.st_mode) & modeBits;
        if (S_ISREG(status.st_mode)) {
            std::optional<std::string> digest = fileSha256(it->path());
            if (!digest) {
                return std::nullopt;
            }
            entries.push_back({path, ManifestEntry::Kind::file, mode, std::move(*digest)});
        } else if (S_ISDIR(status.st_mode)) {
            entries.push_back({path, ManifestEntry::Kind::folder, mode});
        } else if (S_ISLNK(status.st_mode)) {
            std::optional<std::string> target = readLink(it->path());
            if (!target) {
                return std::nullopt;
            }
            // Systems differ in the mode they report for a link, so 0 is recorded in its place.
            entries.push_back({path, ManifestEntry::Kind::link, 0, {}, std::move(*target)});
        } else {
            // Sockets, pipes and devices have no form in the manifest, so one of them fails the
            // scan.
            return std::nullopt;
        }
    }
    if (error) {
        return std::nullopt;
    }
    // Directory order is unspecified. The order is by the bytes of the whole path, so a folder's
    // content need not follow it directly: "a-b" comes between "a" and "a/b", as '-' is less than
    // '/'.
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return a.path < b.path;
    });
    return entries;
}

} // namespace signing
