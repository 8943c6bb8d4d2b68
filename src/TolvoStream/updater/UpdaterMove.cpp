/*
 * Puts a copy of an app bundle into the first of several folders that accepts it.
 * moveToApplications() walks the folders in order, and moveInto() does the work in one of them:
 * copy next to the target, check the copy, then swap it in by renames. A folder where a step fails
 * yields none, and the next one is tried. The bundle it starts from is copied, not moved.
 */
#include <cstdlib>

#include "Updater.h"
#include "UpdaterLog.h"
#include "core/BuildSettings.h"
#include "platform/files/FileOperations.h"

namespace Updater {

namespace {

// What a browser marks a downloaded file with: the quarantine of this platform.
const std::vector<std::string> downloadMarks{"user.xdg.origin.url", "user.xdg.referrer.url"};

// Tries one folder; the installed bundle, or none to go on with the next folder.
std::optional<Path> moveInto(const Path &folder, const Path &from, const Context &context)
{
    FileOperations &files = context.files;
    const Path installed = folder / bundleName;
    // Both working names lie in the target folder itself, so the swap is a rename within one
    // folder and not a second copy.
    const Path staging = folder / ".Pendrowel Display.moving.app";
    const Path previous = folder / ".Pendrowel Display.previous.app";
    const std::string relaxed = relaxedRequirement(context);

    // Clears what an interrupted run may have left under this name, so that the copy starts from
    // nothing.
    files.removeTree(staging);
    if (!files.copyTree(from, staging)) {
        files.removeTree(staging); // what a failed copy left would only wait for the next run
        return std::nullopt;
    }
    files.removeAttributes(staging, downloadMarks);
    // The check is made on the copy and not on the source, so the bundle that was verified is the
    // one renamed into place.
    if (!verify(staging, relaxed, context)) {
        files.removeTree(staging);
        return std::nullopt;
    }
    const std::optional<Version> installedVersion = version(installed);
    const std::optional<Version> stagingVersion = version(staging);
    // An installed bundle that is at least as new and passes the same check stays: with 1.3.0
    // installed and 1.2.0 staged, the copy is dropped and the installed path is still returned as
    // a success. If either version cannot be read, or the installed bundle fails the check, the
    // swap goes ahead.
    if (installedVersion && stagingVersion && !(*installedVersion < *stagingVersion)
        && verify(installed, relaxed, context)) {
        files.removeTree(staging);
        return installed;
    }
    files.removeTree(previous);
    const bool existed = files.exists(installed);
    // The installed bundle is set aside, not deleted, so that it can be renamed back if the next
    // rename fails.
    if (existed && !files.rename(installed, previous)) {
        files.removeTree(staging);
        return std::nullopt;
    }
    if (files.rename(staging, installed)) {
        files.removeTree(previous);
        return installed;
    }
    if (existed) {
        files.rename(previous, installed);
    }
    files.removeTree(staging);
    return std::nullopt;
}

} // namespace

std::optional<Path>
moveToApplications(const Path &from, const std::vector<Path> &folders, const Context &context)
{
    if (from.extension() != ".app") {
        return std::nullopt;
    }
    for (const Path &folder : folders) {
        // The home folder's "Applications" is missing for most people until something is put
        // there.
        if (!context.files.exists(folder)) {
            context.files.makeFolder(folder);
        }
        if (!context.files.isWritable(folder)) {
            continue;
        }
        if (auto installed = moveInto(folder, from, context)) {
            qCInfo(lcUpdater).noquote() << "moved into" << QString::fromStdString(folder.native());
            return installed;
        }
    }
    return std::nullopt;
}

// Splits the build setting at ";" and keeps its order, which is the order moveToApplications()
// tries. With HOME set to "/home/u", "~/Applications;/opt" gives "/home/u/Applications" and
// "/opt". An entry under "~/" is left out when HOME is unset or empty, and so is an empty piece.
std::vector<Path> applicationFolders()
{
    const char *home = std::getenv("HOME");
    std::vector<Path> folders;
    const std::string_view list = buildSettings::applicationFolders;
    std::size_t begin = 0;
    while (begin < list.size()) {
        const std::size_t end = std::min(list.find(';', begin), list.size());
        const std::string_view folder = list.substr(begin, end - begin);
        if (folder.starts_with("~/")) {
            if (home != nullptr && *home != '\0') {
                folders.emplace_back(Path(home) / folder.substr(2));
            }
        } else if (!folder.empty()) {
            folders.emplace_back(folder);
        }
        begin = end + 1;
    }
    return folders;
}

} // namespace Updater
