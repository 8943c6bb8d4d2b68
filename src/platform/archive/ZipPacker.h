#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace archives {

// One entry of an archive to write, stored under `name` as given.
struct PackEntry
{
    enum class Kind {
        file,
        folder,
        link,
    };

    std::string name;
    Kind kind = Kind::file;
    std::uint32_t mode = 0644;
    std::filesystem::path source{}; // a file's content comes from here ...
    std::string data{}; // ... or, when `source` is empty, is this
    std::string target{}; // a link's target
};

// Writes a zip archive of `entries`, in order, to `archivePath`. False on any failure.
bool packZip(const std::vector<PackEntry> &entries, const std::filesystem::path &archivePath);

// The entries of the tree at `root`, each named "<root's name>/<path inside>", folders before
// what they hold, with their modes and links as links; empty when the tree cannot be read or
// holds other kinds of file.
std::vector<PackEntry> treeEntries(const std::filesystem::path &root);

} // namespace archives
