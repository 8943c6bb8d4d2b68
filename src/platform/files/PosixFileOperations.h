/*
 * Declares overrides that keep no state between calls: each works only from the paths it is given.
 */
#pragma once

#include "FileOperations.h"

// FileOperations on the local file system.
class PosixFileOperations final : public FileOperations
{
public:
    bool exists(const Path &path) const override;
    bool isWritable(const Path &path) const override;
    // False also when the file system cannot be queried.
    bool isOnReadOnlyMount(const Path &path) const override;
    std::optional<std::uint64_t> fileSize(const Path &path) const override;
    std::optional<std::string> sha256(const Path &path) const override;

    bool makeFolder(const Path &path) override;
    std::optional<Path> makeTemporaryFolder(const Path &parent, std::string_view prefix) override;
    // Where the no-replace flag is unsupported, the check and the rename are two separate steps.
    bool rename(const Path &from, const Path &to) override;
    std::vector<Path> list(const Path &folder) const override;
    // After a failure, what was already copied stays at `to`.
    bool copyTree(const Path &from, const Path &to) override;
    bool removeTree(const Path &path) override;
    void removeAttributes(const Path &tree, const std::vector<std::string> &names) override;
};
