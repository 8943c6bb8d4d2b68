#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>

#include "platform/files/PosixFileOperations.h"

// The local file system with failures a test scripts: as root, permissions cannot make a folder
// unwritable or a rename fail. Counts what it was asked, for tests that check a step was never
// taken.
class ScriptedFileOperations final : public FileOperations
{
public:
    enum class Step {
        digest,
        rename,
    };

    ~ScriptedFileOperations() override { letGo(); }

    std::set<Path> notWritable; // isWritable answers false
    std::set<Path> readOnlyMounts; // isOnReadOnlyMount answers true for these and what is inside
    std::set<int> failingRenames; // the numbers (from 1) of the renames that fail
    bool failFolders = false; // makeTemporaryFolder fails
    // The first step of this kind waits, on the thread that takes it, until letGo(). Set it
    // before the work that takes the step starts.
    std::optional<Step> holdAt;

    // A step is waiting for letGo().
    bool holding() const;
    void letGo();

    int renames() const { return m_renames; }

    int digests() const { return m_digests; }

    bool exists(const Path &path) const override { return m_files.exists(path); }

    bool isWritable(const Path &path) const override;
    bool isOnReadOnlyMount(const Path &path) const override;

    std::optional<std::uint64_t> fileSize(const Path &path) const override
    {
        return m_files.fileSize(path);
    }

    std::optional<std::string> sha256(const Path &path) const override;

    std::vector<Path> list(const Path &folder) const override { return m_files.list(folder); }
    bool makeFolder(const Path &path) override { return m_files.makeFolder(path); }

    std::optional<Path> makeTemporaryFolder(const Path &parent, std::string_view prefix) override;
    bool rename(const Path &from, const Path &to) override;

    bool copyTree(const Path &from, const Path &to) override { return m_files.copyTree(from, to); }

    bool removeTree(const Path &path) override { return m_files.removeTree(path); }

    void removeAttributes(const Path &tree, const std::vector<std::string> &names) override
    {
        m_files.removeAttributes(tree, names);
    }

private:
    void holdIfAsked(Step step) const;

    PosixFileOperations m_files;
    mutable std::mutex m_holdMutex;
    mutable std::condition_variable m_lettingGo;
    mutable bool m_held = false; // the step to hold has come
    bool m_letGo = false;
    mutable std::atomic<int> m_digests = 0;
    std::atomic<int> m_renames = 0;
};
