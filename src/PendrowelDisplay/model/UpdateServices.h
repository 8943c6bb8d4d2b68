#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "TolvoStream/updater/Updater.h"

// What the update flow works with. The running bundle and its version are read once, at launch:
// an install replaces the files they were read from.
struct UpdateServices
{
    Updater::Context context;
    std::optional<std::filesystem::path> bundle; // none: not run from a bundle
    std::optional<Updater::Version> current; // none: a copy built for development
    Updater::Version system;
    std::vector<std::filesystem::path> applicationFolders;
    // Starts the bundle again once this process has ended; false when nothing was started.
    std::function<bool(const std::filesystem::path &bundle)> relaunch;
    // The running copy's version as its bundle writes it, unparsed; none as for `current`.
    std::optional<std::string> currentText{};
};
