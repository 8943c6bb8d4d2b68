/*
 * Passes file operations on to the real file system, but first applies the failures and the pause
 * that a test has set. A paused step blocks its own thread on a condition variable while the
 * test's thread watches holding() and then calls letGo().
 */
#include "ScriptedFileOperations.h"

bool ScriptedFileOperations::isWritable(const Path &path) const
{
    return !notWritable.contains(path) && m_files.isWritable(path);
}

bool ScriptedFileOperations::isOnReadOnlyMount(const Path &path) const
{
    // Tries the path and then each parent: /mnt/a/b, /mnt/a, /mnt, /. The root is its own parent,
    // so the walk has to stop there.
    for (Path at = path; !at.empty(); at = at.parent_path()) {
        if (readOnlyMounts.contains(at)) {
            return true;
        }
        if (at == at.parent_path()) {
            break;
        }
    }
    return m_files.isOnReadOnlyMount(path);
}

bool ScriptedFileOperations::holding() const
{
    const std::lock_guard lock(m_holdMutex);
    return m_held && !m_letGo;
}

void ScriptedFileOperations::letGo()
{
    {
        const std::lock_guard lock(m_holdMutex);
        m_letGo = true;
    }
    m_lettingGo.notify_all();
}

void ScriptedFileOperations::holdIfAsked(Step step) const
{
    std::unique_lock lock(m_holdMutex);
    // m_held stays set, so later steps of the same kind pass straight through.
    if (holdAt != step || m_held) {
        return;
    }
    m_held = true;
    m_lettingGo.wait(lock, [this] { return m_letGo; });
}

std::optional<std::string> ScriptedFileOperations::sha256(const Path &path) const
{
    holdIfAsked(Step::digest);
    ++m_digests;
    return m_files.sha256(path);
}

std::optional<FileOperations::Path>
ScriptedFileOperations::makeTemporaryFolder(const Path &parent, std::string_view prefix)
{
    if (failFolders) {
        return std::nullopt;
    }
    return m_files.makeTemporaryFolder(parent, prefix);
}

bool ScriptedFileOperations::rename(const Path &from, const Path &to)
{
    holdIfAsked(Step::rename);
    // The count goes up before the test, so a scripted failure also uses up a number.
    if (failingRenames.contains(++m_renames)) {
        return false;
    }
    return m_files.rename(from, to);
}
