#include "ScriptedFileOperations.h"

bool ScriptedFileOperations::isWritable(const Path &path) const
{
    return !notWritable.contains(path) && m_files.isWritable(path);
}

bool ScriptedFileOperations::isOnReadOnlyMount(const Path &path) const
{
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

std::optional<std::string> ScriptedFileOperations::sha256(const Path &path) const
{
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
    if (failingRenames.contains(++m_renames)) {
        return false;
    }
    return m_files.rename(from, to);
}
