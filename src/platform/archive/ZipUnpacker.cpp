#include "ZipUnpacker.h"

#include <string>
#include <string_view>

#include <archive_entry.h>
#include <sys/stat.h>

#include "ArchiveHandles.h"
#include "ArchiveLog.h"
#include "core/OutsideBounds.h"

namespace archives {

namespace {

constexpr std::size_t readBlockBytes = 64 * 1024;

// libarchive's reasons name the entry, a text from outside: one line, cut to the log's bound.
QString reason(struct archive *handle)
{
    const char *text = archive_error_string(handle);
    QByteArray line = QByteArray(text ? text : "").left(outsideBounds::logTextMaxBytes);
    for (char &c : line) {
        if (static_cast<unsigned char>(c) < 0x20) {
            c = ' ';
        }
    }
    return QString::fromUtf8(line);
}

// The archive's own path of an entry, before it is put under the destination.
bool isSafeEntryPath(std::string_view path)
{
    if (path.empty() || path.front() == '/') {
        return false;
    }
    std::size_t begin = 0;
    while (begin <= path.size()) {
        const std::size_t slash = std::min(path.find('/', begin), path.size());
        if (path.substr(begin, slash - begin) == "..") {
            return false;
        }
        begin = slash + 1;
    }
    return true;
}

bool isTakenKind(archive_entry *entry)
{
    if (archive_entry_hardlink(entry) != nullptr) {
        return false;
    }
    const auto kind = archive_entry_filetype(entry);
    return kind == AE_IFREG || kind == AE_IFDIR || kind == AE_IFLNK;
}

// Copies the entry's data, counting it against the total.
bool copyData(struct archive *reader,
              struct archive *writer,
              std::uint64_t &total,
              const UnpackLimits &limits)
{
    while (true) {
        const void *block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) {
            return true;
        }
        if (status != ARCHIVE_OK) {
            return false;
        }
        total += size;
        if (total > limits.maxTotalBytes) {
            qCInfo(lcArchive) << "the archive unpacks to more than" << limits.maxTotalBytes
                              << "bytes";
            return false;
        }
        if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK) {
            return false;
        }
    }
}

} // namespace

bool unpackZip(const std::filesystem::path &archivePath,
               const std::filesystem::path &destination,
               UnpackLimits limits)
{
    if (::mkdir(destination.c_str(), 0700) != 0) {
        return false;
    }
    // Entries are written under the destination's canonical path, so that the symlink check
    // meets no link but those the archive made; the archive's own absolute names were refused
    // before they are put under it.
    std::error_code error;
    const std::filesystem::path base = std::filesystem::canonical(destination, error);
    if (error) {
        return false;
    }
    ArchiveReaderPtr reader(archive_read_new());
    ArchiveWriterPtr writer(archive_write_disk_new());
    if (!reader || !writer) {
        return false;
    }
    archive_read_support_format_zip(reader.get());
    // No ARCHIVE_EXTRACT_OWNER: the archive's owners are never applied, least of all as root.
    archive_write_disk_set_options(writer.get(),
                                   ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                       | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), readBlockBytes)
        != ARCHIVE_OK) {
        return false;
    }

    std::uint64_t total = 0;
    std::size_t entries = 0;
    while (true) {
        archive_entry *entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) {
            break;
        }
        if (status != ARCHIVE_OK) {
            qCInfo(lcArchive) << "unreadable archive:" << reason(reader.get());
            return false;
        }
        if (++entries > limits.maxEntries) {
            qCInfo(lcArchive) << "the archive has more than" << limits.maxEntries << "entries";
            return false;
        }
        const char *name = archive_entry_pathname(entry);
        if (name == nullptr || !isSafeEntryPath(name) || !isTakenKind(entry)) {
            qCInfo(lcArchive) << "refused an archive entry of a path or kind not taken";
            return false;
        }
        const std::string target = (base / name).native();
        archive_entry_set_pathname(entry, target.c_str());
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK
            || !copyData(reader.get(), writer.get(), total, limits)
            || archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
            qCInfo(lcArchive) << "unpacking failed:" << reason(writer.get());
            return false;
        }
    }
    // Closing sets the modes of folders, which were kept open for writing until now.
    return archive_write_close(writer.get()) == ARCHIVE_OK;
}

} // namespace archives
