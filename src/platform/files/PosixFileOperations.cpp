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

bool PosixFileOperations::exists(const Path &path) const
{
    struct stat status
    {};

    return ::lstat(path.c_str(), &status) == 0;
}

bool PosixFileOperations::isWritable(const Path &path) const
{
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

    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

std::optional<std::string> PosixFileOperations::sha256(const Path &path) const
{
    return fileSha256(path);
}

bool PosixFileOperations::makeFolder(const Path &path)
{
    return ::mkdir(path.c_str(), 0755) == 0;
}

std::optional<FileOperations::Path>
PosixFileOperations::makeTemporaryFolder(const Path &parent, std::string_view prefix)
{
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
    std::error_code error;
    // Folders are made with the modes of their originals, files copied with theirs, symlinks
    // copied as symlinks; other kinds of file fail the copy.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    return !error;
}

bool PosixFileOperations::removeTree(const Path &path)
{
    std::error_code error;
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
    strip(tree);
    std::error_code error;
    for (fs::recursive_directory_iterator it(tree, error), end; !error && it != end;
         it.increment(error)) {
        strip(it->path());
    }
}
