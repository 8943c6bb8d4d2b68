#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the updater asks of the file system. Every failure is a value, never an exception.
class FileOperations
{
public:
    using Path = std::filesystem::path;

    virtual ~FileOperations() = default;

    // Something, even a dangling symlink, is at `path`.
    virtual bool exists(const Path &path) const = 0;
    // This user may write to `path`; false when nothing is there.
    virtual bool isWritable(const Path &path) const = 0;
    // `path` lies on a file system mounted read-only.
    virtual bool isOnReadOnlyMount(const Path &path) const = 0;
    // The size of a regular file; none for anything else.
    virtual std::optional<std::uint64_t> fileSize(const Path &path) const = 0;
    // SHA-256 of a file as 64 lower-case hexadecimal digits; none when it cannot be opened.
    virtual std::optional<std::string> sha256(const Path &path) const = 0;
    // The items in a folder; none when it cannot be read.
    virtual std::vector<Path> list(const Path &folder) const = 0;

    // Makes the folder `path` (mode 0755 less the umask) inside its existing parent; false when
    // it cannot, or something is there already.
    virtual bool makeFolder(const Path &path) = 0;
    // A new folder only this user can enter (mode 0700) inside `parent`, its name starting with
    // `prefix`.
    virtual std::optional<Path> makeTemporaryFolder(const Path &parent,
                                                    std::string_view prefix) = 0;
    // Renames `from` to `to`, which must not exist yet.
    virtual bool rename(const Path &from, const Path &to) = 0;
    // Copies the tree at `from` to `to` (which must not exist), keeping modes, whatever the
    // umask, and symlinks.
    virtual bool copyTree(const Path &from, const Path &to) = 0;
    // Removes `path` and, for a folder, everything in it; symlinks are removed, never followed.
    virtual bool removeTree(const Path &path) = 0;
    // Removes the extended attributes `names` from every item of the tree; failures are ignored.
    virtual void removeAttributes(const Path &tree, const std::vector<std::string> &names) = 0;
};
