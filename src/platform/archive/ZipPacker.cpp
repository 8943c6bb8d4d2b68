/*
 * Writes a zip from a list of entries, and builds such a list from a folder on disk. treeEntries()
 * records names, modes, link targets and source paths but no file contents; packZip() opens the
 * sources later and streams them in. A file changed in between is therefore packed with its new
 * contents and its earlier mode. Neither call gives a partial success: one returns false, the
 * other an empty list. After a failure packZip() does not remove what it has already written.
 */
#include "ZipPacker.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include <archive_entry.h>
#include <sys/stat.h>

#include "ArchiveHandles.h"

namespace archives {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t copyBlockBytes = 64 * 1024;

struct EntryDeleter
{
    void operator()(archive_entry *entry) const { archive_entry_free(entry); }
};

bool writeData(struct archive *writer, const PackEntry &entry)
{
    // Without a source path the contents come from memory; empty data needs no write, as the
    // header alone makes an empty file.
    if (entry.source.empty()) {
        return entry.data.empty()
            || archive_write_data(writer, entry.data.data(), entry.data.size())
            == static_cast<la_ssize_t>(entry.data.size());
    }
    std::ifstream in(entry.source, std::ios::binary);
    std::vector<char> block(copyBlockBytes);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        // The last, short read sets the fail bit but still delivers bytes, so the count decides
        // what is written: a 150 KiB file goes in blocks of 64, 64 and 22 KiB.
        const auto count = static_cast<std::size_t>(in.gcount());
        if (count > 0
            && archive_write_data(writer, block.data(), count) != static_cast<la_ssize_t>(count)) {
            return false;
        }
    }
    // A source that could not be opened skips the loop without reaching its end, so it gives false
    // just as a read error does.
    return in.eof();
}

// -1 means the size could not be read, and makes packZip() give up. Folders and links carry no
// data, so theirs is 0.
std::int64_t sizeOf(const PackEntry &entry)
{
    if (entry.kind != PackEntry::Kind::file) {
        return 0;
    }
    if (entry.source.empty()) {
        return static_cast<std::int64_t>(entry.data.size());
    }
    std::error_code error;
    const auto size = fs::file_size(entry.source, error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

} // namespace

bool packZip(const std::vector<PackEntry> &entries, const fs::path &archivePath)
{
    ArchiveWriterPtr writer(archive_write_new());
    if (!writer || archive_write_set_format_zip(writer.get()) != ARCHIVE_OK
        || archive_write_open_filename(writer.get(), archivePath.c_str()) != ARCHIVE_OK) {
        return false;
    }
    for (const PackEntry &item : entries) {
        // The size belongs to the header, which is written before the data, so it has to be known
        // first.
        const std::int64_t size = sizeOf(item);
        if (size < 0) {
            return false;
        }
        std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), item.name.c_str());
        switch (item.kind) {
        case PackEntry::Kind::file:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            break;
        case PackEntry::Kind::folder:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            break;
        case PackEntry::Kind::link:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            // A link is stored as its target text, passed along with the entry, so writeData() is
            // not called for it.
            archive_entry_set_symlink(entry.get(), item.target.c_str());
            break;
        }
        archive_entry_set_perm(entry.get(), static_cast<__LA_MODE_T>(item.mode));
        archive_entry_set_size(entry.get(), size);
        // A mere warning from libarchive is not ARCHIVE_OK either, and fails the whole archive.
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK
            || (item.kind == PackEntry::Kind::file && !writeData(writer.get(), item))) {
            return false;
        }
    }
    // Closing writes the zip's central directory, so its result decides success; leaving it to the
    // deleter would lose that result.
    return archive_write_close(writer.get()) == ARCHIVE_OK;
}

std::vector<PackEntry> treeEntries(const fs::path &root)
{
    // Names start with the root's own last component: under the root /tmp/app, the file
    // /tmp/app/bin/x becomes app/bin/x. The root must not end in a slash, or this would be empty.
    const fs::path base = root.filename();
    std::vector<PackEntry> entries;
    const auto add = [&](const fs::path &path, const fs::path &name) {
        struct stat status
        {};
        // lstat looks at a link itself, not at what it points to, so links are packed as links.
        if (::lstat(path.c_str(), &status) != 0) {
            return false;
        }
        // Drops the file type bits and keeps the permissions with setuid, setgid and sticky:
        // 0100755 becomes 0755.
        const auto mode = static_cast<std::uint32_t>(status.st_mode) & 07777;
        if (S_ISREG(status.st_mode)) {
            entries.push_back({name.generic_string(), PackEntry::Kind::file, mode, path});
        } else if (S_ISDIR(status.st_mode)) {
            // A trailing slash is how a zip marks a folder.
            entries.push_back({name.generic_string() + "/", PackEntry::Kind::folder, mode});
        } else if (S_ISLNK(status.st_mode)) {
            std::error_code error;
            const fs::path target = fs::read_symlink(path, error);
            if (error) {
                return false;
            }
            entries.push_back(
                {name.generic_string(), PackEntry::Kind::link, 0777, {}, {}, target.native()});
        } else {
            // Sockets, pipes and devices have no entry kind, so one of them makes the whole tree
            // fail.
            return false;
        }
        return true;
    };
    if (!add(root, base)) {
        return {};
    }
    // Gathered first and sorted afterwards, because the order of a directory walk is unspecified.
    std::vector<std::pair<fs::path, fs::path>> items;
    std::error_code error;
    // Links to folders are listed but not entered. A root that is not a folder sets the error
    // here, which gives an empty list although add() took the root.
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        items.emplace_back(it->path(), base / it->path().lexically_relative(root));
    }
    if (error) {
        return {};
    }
    // A folder's name is a prefix of what it holds, so ordering by name puts it first.
    std::sort(items.begin(), items.end(), [](const auto &a, const auto &b) {
        return a.second < b.second;
    });
    for (const auto &[path, name] : items) {
        if (!add(path, name)) {
            return {};
        }
    }
    return entries;
}

} // namespace archives
