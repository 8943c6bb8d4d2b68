#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace archives {

struct UnpackLimits
{
    std::uint64_t maxTotalBytes = std::uint64_t{1} << 30; // of all files together, as unpacked
    std::size_t maxEntries = 50'000;
};

// Unpacks the zip archive at `archivePath` into the folder `destination`, which is made here and
// must not exist yet. Only regular files, folders and symlinks are taken; a path that is absolute,
// has a ".." part or leads through a symlink fails the unpack, as do hard links, devices, fifos
// and archives over the limits. Modes are restored as stored (the destination should be a
// folder only this user can enter); owners are never taken from the archive. False on any
// failure, with whatever was unpacked left for the caller to remove.
bool unpackZip(const std::filesystem::path &archivePath,
               const std::filesystem::path &destination,
               UnpackLimits limits = {});

} // namespace archives
