/*
 * Carries out the file operations with POSIX calls where modes, symlinks or not replacing a target
 * matter, and with the error_code overloads of std::filesystem elsewhere, so that failures come
 * back as values. copyTree refuses an existing target, then copyItem walks the tree by recursion
 * and sets each mode through keepMode. The first item that fails ends the whole copy.
 */
#include "PosixFileOperations.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "FileDigest.h"

namespace fs = std::filesystem;

namespace {

// The mask drops the file type and keeps the permission, set-ID and sticky bits: 0100755 becomes
// 0755. chmod follows symlinks, so this is for files and folders only.
bool keepMode(const fs::path &copy, const struct stat &original)
{
    return ::chmod(copy.c_str(), original.st_mode & 07777) == 0;
}

// Copies one item and, for a folder, everything in it. Every mode is set from the original, not
// left to the umask, and a folder's only once it is filled, so that a read-only one can be.
// Symlinks are copied as symlinks; other kinds of file fail the copy.
bool copyItem(const fs::path &from, const fs::path &to)
{
    struct stat status
    {};

    if (::lstat(from.c_str(), &status) != 0) {
        return false;
    }
    std::error_code error;
    if (S_ISLNK(status.st_mode)) {
        fs::copy_symlink(from, to, error);
        return !error;
    }
    if (S_ISREG(status.st_mode)) {
        fs::copy_file(from, to, error);
        return !error && keepMode(to, status);
    }
    if (!S_ISDIR(status.st_mode) || ::mkdir(to.c_str(), S_IRWXU) != 0) {
        return false;
    }
    for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        if (!copyItem(it->path(), to / it->path().filename())) {
            return false;
        }
    }
    // A failed step also makes the iterator equal to the end, so only `error` tells a full copy
    // from one cut short.
    return !error && keepMode(to, status);
}

} // namespace

bool PosixFileOperations::exists(const Path &path) const
{
    struct stat status
    {};

    return ::lstat(path.c_str(), &status) == 0;
}

bool PosixFileOperations::isWritable(const Path &path) const
{
    // access judges by the real user and group IDs, not the effective ones.
    return ::access(path.c_str(), W_OK) == 0;
}

bool PosixFileOperations::isOnReadOnlyMount(const Path &path) const
{
    struct statvfs status
    {};

    return ::statvfs(path.c_str(), &status) == 0 && (status.f_flag & ST_RDONLY) != 0;
}

std::optional<std::uint64_t> PosixFileOperations::fileSize(const Path &path) const
{
    struct stat status
    {};

    // lstat looks at a symlink itself, so even a link to a regular file gives none.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

std::optional<std::string> PosixFileOperations::sha256(const Path &path) const
{
    return fileSha256(path);
}

std::vector<FileOperations::Path> PosixFileOperations::list(const Path &folder) const
{
    std::vector<Path> items;
    std::error_code error;
    // The items come in no particular order, and an error part-way ends the list early.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        items.push_back(it->path());
    }
    return items;
}

bool PosixFileOperations::makeFolder(const Path &path)
{
    return ::mkdir(path.c_str(), 0755) == 0;
}

std::optional<FileOperations::Path>
PosixFileOperations::makeTemporaryFolder(const Path &parent, std::string_view prefix)
{
    // mkdtemp overwrites the six X's in place, so it needs a writable string, which then holds the
    // real name.
    std::string name = (parent / (std::string(prefix) + "XXXXXX")).native();
    if (::mkdtemp(name.data()) == nullptr) {
        return std::nullopt;
    }
    return Path(name);
}

bool PosixFileOperations::rename(const Path &from, const Path &to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // Only these two errors lead to the fallback; any other, such as EEXIST for a taken target, is
    // final.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without the no-replace flag: look first, then rename.
    return !exists(to) && ::rename(from.c_str(), to.c_str()) == 0;
}

bool PosixFileOperations::copyTree(const Path &from, const Path &to)
{
    if (exists(to)) {
        return false;
    }
    return copyItem(from, to);
}

bool PosixFileOperations::removeTree(const Path &path)
{
    std::error_code error;
    // A path that does not exist is no error here, so removing it succeeds.
    fs::remove_all(path, error);
    return !error;
}

void PosixFileOperations::removeAttributes(const Path &tree, const std::vector<std::string> &names)
{
    const auto strip = [&names](const Path &item) {
        for (const std::string &name : names) {
            ::lremovexattr(item.c_str(), name.c_str());
        }
    };
    // The iterator below gives only what is inside the tree, so its root is stripped separately;
    // when the root is a plain file, this is all that happens.
    strip(tree);
    std::error_code error;
    for (fs::recursive_directory_iterator it(tree, error), end; !error && it != end;
         it.increment(error)) {
        strip(it->path());
    }
}
