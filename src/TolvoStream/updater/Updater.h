#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>
#include <sys/types.h>

#include "UpdaterFailure.h"
#include "UpdaterRelease.h"
#include "UpdaterVersion.h"
#include "core/CancelToken.h"
#include "platform/http/HttpTransport.h"
#include "platform/signing/SignatureCheck.h"

class FileOperations;

// The self-updater: looks up the release the service offers, installs it over the running
// bundle after proving it complete, made by us and newer, relaunches, and moves a copy into an
// applications folder. It keeps no state; what it needs comes in a Context.
namespace Updater {

using Path = std::filesystem::path;

inline constexpr std::string_view userAgent = "Pendrowel Display";
inline constexpr std::string_view bundleID = "org.dremmerick.tolvo.mac";
inline constexpr std::string_view bundleName = "Pendrowel Display.app";
inline constexpr std::string_view executableName = "pendrowel-display";

inline constexpr std::chrono::seconds requestInactivityTimeout{30};
inline constexpr std::chrono::seconds manifestInactivityTimeout{60};
inline constexpr std::chrono::seconds resourceTimeout{900};

// What an operation works with. The program makes it from its build settings (fromBuild);
// tests pass their own origin, keys and file operations.
struct Context
{
    // A fresh transport per operation, so that nothing is shared between them.
    std::function<std::unique_ptr<HttpTransport>()> makeTransport;
    FileOperations &files; // outlives every operation, its workers included
    std::string origin; // the service origin, "https://host"
    std::string team; // the maker's team identifier
    signing::TrustedKeys keys;
};

// The context of the program as built: its service origin, team, pinned keys (in a development
// build $PENDROWEL_MAKER_KEYS, $PENDROWEL_NOTARY_KEYS and $PENDROWEL_REVOKED_KEYS when set), a
// QtHttpTransport per operation and the local file system.
Context fromBuild();

// The service's bare host, which the failure sentences name.
std::string host(const Context &context);
std::string manifestURL(const Context &context); // origin + "/mac/latest.json"
std::string downloadPage(const Context &context); // origin + "/mac"

// The request of every piece of update traffic: the user agent, a time-out while nothing moves
// and one overall. The transport refuses redirects and keeps no cookies or cache.
HttpRequest updateRequest(std::string url, std::chrono::seconds inactivityTimeout);

// The release the service offers now, or none when it has no manifest (404). Every other
// outcome throws Failure(noRelease). Main thread.
QCoro::Task<std::optional<Release>> latest(const Context &context);

// Whether a release is offered over `current` on an operating system of version `system`.
bool offers(const Release &release, const Version &current, const Version &system);

// The bundle an executable at `executable` belongs to: the folder two levels above it when it
// lies in "<name>.app/Contents/MacOS/"; none otherwise (a build-tree run).
std::optional<Path> bundleContaining(const Path &executable);
// The program's executable in a bundle: <bundle>/Contents/MacOS/<executableName>.
Path executableIn(const Path &bundle);

// The running bundle and its version, found once at launch: an install removes the running
// files, after which neither can be read again. The first call must come at launch.
const std::optional<Path> &runningBundle();
const std::optional<Version> &current();
// The running bundle's version text exactly as its Info.plist writes it ("1.0" stays "1.0").
const std::optional<std::string> &currentText();

// The operating system's version: VERSION_ID of <root>/etc/os-release, refined by
// <root>/etc/debian_version when that has the same major number ("12.5" → 12.5.0). 0.0.0 when
// neither parses, so that a release with a minimum system is never offered.
Version system(const Path &root = "/");

// The version in <bundle>/Contents/Info.plist ("CFBundleShortVersionString"); none when the
// file or key is missing or the text is not a version.
std::optional<Version> version(const Path &bundle);
// The same text unparsed; none when the file or key is missing or the value is not a string.
std::optional<std::string> versionText(const Path &bundle);

// The requirement a release must meet; the relaxed one leaves out the notary.
std::string requirement(const Context &context);
std::string relaxedRequirement(const Context &context);

// The bundle is signed as `requirementText` demands, checked with every validity flag.
bool verify(const Path &app, std::string_view requirementText, const Context &context);

// SHA-256 of a file, hashed in 1 MiB reads, as 64 lower-case hexadecimal digits.
std::optional<std::string> sha256(const Path &file);

bool isTranslocated(const Path &bundle, const Context &context);
bool replaceable(const Path &bundle, const Context &context);

// Replaces the bundle at `bundle` with the release, or throws Failure. The old bundle is
// untouched on every failure but a failed swap, after which it is moved back (or, should that
// fail too, kept in the replacement folder as "old.app"). Awaited on the main thread; the
// heavy steps run on a worker, which keeps its own copy of what it reads. Cancelling `cancel`
// ends the install at its next safe point with TaskCancelled: the download at once, the checks
// between two steps; a swap once begun runs to its end. However it ends, its replacement folder
// goes, unless it holds the only copy of the old bundle.
QCoro::Task<> install(Release release,
                      Path bundle,
                      std::optional<Version> running,
                      const Context &context,
                      CancelToken cancel = {});

// Removes the replacement folders beside the bundle that installs which never ended (the
// program was killed) left behind. At launch, before any install.
void removeLeftovers(const Path &bundle, const Context &context);

// Starts a detached shell that waits for process `pid` to end and then starts the bundle's
// executable. True when the shell started.
bool relaunch(const Path &bundle, pid_t pid);
bool relaunch(const Path &bundle);

// Copies the running bundle into the first of `folders` that takes it, making a missing folder
// inside its existing parent, and returns the installed bundle, or none. Never touches the
// running copy.
std::optional<Path>
moveToApplications(const Path &from, const std::vector<Path> &folders, const Context &context);

// The folders moveToApplications tries, from the build setting ("~" is the home folder).
std::vector<Path> applicationFolders();

} // namespace Updater
