#include <stop_token>

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "Updater.h"
#include "UpdaterLog.h"
#include "core/TaskCancelled.h"
#include "platform/archive/ZipUnpacker.h"
#include "platform/files/FileOperations.h"

namespace Updater {

namespace {

constexpr std::string_view replacementPrefix = ".Pendrowel Display.update.";

// How the steps on the worker ended.
struct SwapOutcome
{
    std::optional<Failure::Case> failure;
    bool kept = false; // the old bundle is only in the replacement folder now
    bool cancelled = false; // stopped between two checks; nothing was changed
};

// The item-replacement folder of one install: removed when the install ends, unless it holds
// the only copy of the old bundle.
class ReplacementFolder
{
public:
    ReplacementFolder(FileOperations &files, Path path)
        : m_files(files)
        , m_path(std::move(path))
    {}

    ~ReplacementFolder()
    {
        if (!kept) {
            m_files.removeTree(m_path);
        }
    }

    ReplacementFolder(const ReplacementFolder &) = delete;
    ReplacementFolder &operator=(const ReplacementFolder &) = delete;

    const Path &path() const { return m_path; }

    bool kept = false;

private:
    FileOperations &m_files;
    Path m_path;
};

// Checks the downloaded archive, unpacks and checks the new bundle, and swaps it in. Blocks: runs
// on a worker, which owns its arguments: the caller may be gone before it ends.
SwapOutcome checkAndSwap(const Release release,
                         const Path bundle,
                         const Path folder,
                         const std::optional<Version> running,
                         const Context context,
                         const CancelToken cancel)
{
    const SwapOutcome cancelled{.failure = std::nullopt, .kept = false, .cancelled = true};
    FileOperations &files = context.files;
    const Path archive = folder / "update.zip";
    // The size first: an archive of the wrong length is never hashed.
    const auto size = files.fileSize(archive);
    if (!size || *size != static_cast<std::uint64_t>(release.size)) {
        return {Failure::damaged};
    }
    if (cancel.isCancelled()) {
        return cancelled;
    }
    if (files.sha256(archive) != release.sha256) {
        return {Failure::damaged};
    }
    if (cancel.isCancelled()) {
        return cancelled;
    }
    // Only a digest from the same host vouches for the archive so far: the unpacker takes it as
    // hostile, into a folder only this user can enter.
    const Path unpacked = folder / "unpacked";
    if (!archives::unpackZip(archive, unpacked)) {
        return {Failure::unpack};
    }
    const Path app = unpacked / bundleName;
    if (!files.exists(app)) {
        return {Failure::unpack};
    }
    if (cancel.isCancelled()) {
        return cancelled;
    }
    if (!verify(app, requirement(context), context)) {
        return {Failure::notOurs};
    }
    const std::optional<Version> inside = version(app);
    if (!inside || *inside != release.version || !running || !(*inside > *running)) {
        return {Failure::notNewer};
    }
    // The last safe point: from the first rename on, the swap runs to its end.
    if (cancel.isCancelled()) {
        return cancelled;
    }
    const Path old = folder / "old.app";
    if (!files.rename(bundle, old)) {
        return {Failure::cannotReplace};
    }
    if (!files.rename(app, bundle)) {
        if (!files.rename(old, bundle)) {
            qCCritical(lcUpdater).noquote() << "the old copy could not be moved back; it is kept at"
                                            << QString::fromStdString(old.native());
            return {Failure::cannotReplace, true};
        }
        return {Failure::cannotReplace};
    }
    return {};
}

} // namespace

void removeLeftovers(const Path &bundle, const Context &context)
{
    for (const Path &item : context.files.list(bundle.parent_path())) {
        if (item.filename().native().starts_with(replacementPrefix)) {
            qCInfo(lcUpdater).noquote() << "removing what an unfinished install left:"
                                        << QString::fromStdString(item.native());
            context.files.removeTree(item);
        }
    }
}

QCoro::Task<> install(Release release,
                      Path bundle,
                      std::optional<Version> running,
                      const Context &context,
                      CancelToken cancel)
{
    const std::string serviceHost = host(context);
    const auto failure = [&serviceHost](Failure::Case which) {
        qCInfo(lcUpdater) << "the install failed:" << caseName(which);
        return Failure(which, serviceHost);
    };
    const auto cancelled = [] {
        qCInfo(lcUpdater) << "the install was cancelled";
        return TaskCancelled();
    };
    if (!replaceable(bundle, context)) {
        throw failure(Failure::cannotReplace);
    }
    const auto made = context.files.makeTemporaryFolder(bundle.parent_path(), replacementPrefix);
    if (!made) {
        throw failure(Failure::cannotReplace);
    }
    ReplacementFolder folder(context.files, *made);

    {
        // The transport ends with the download, as the session of one operation.
        std::unique_ptr<HttpTransport> transport = context.makeTransport();
        HttpTransport &downloading = *transport;
        // Cancelling closes the transport, which ends the download; from the event loop, so that
        // the install does not go on inside the call that cancels.
        const std::stop_callback closeOnCancel(cancel.stopToken(), [&transport] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [closing = std::shared_ptr<HttpTransport>(std::move(transport))] {},
                Qt::QueuedConnection);
        });
        const auto downloaded =
            co_await downloading.download(updateRequest(release.url, requestInactivityTimeout),
                                          folder.path() / "update.zip",
                                          static_cast<std::uint64_t>(release.size));
        if (cancel.isCancelled()) {
            throw cancelled();
        }
        if (const auto *error = std::get_if<HttpError>(&downloaded)) {
            // More bytes than announced cannot be the announced archive.
            throw failure(error->kind == HttpError::Kind::tooLarge ? Failure::damaged
                                                                   : Failure::download);
        }
        if (std::get<DownloadResponse>(downloaded).status != 200) {
            throw failure(Failure::download);
        }
    }

    // Made outside the co_await: GCC 12 mishandles temporaries with destructors inside one.
    QFuture<SwapOutcome> checking =
        QtConcurrent::run(checkAndSwap, release, bundle, folder.path(), running, context, cancel);
    const SwapOutcome outcome = co_await checking;
    folder.kept = outcome.kept;
    if (outcome.cancelled) {
        throw cancelled();
    }
    if (outcome.failure) {
        throw failure(*outcome.failure);
    }
    qCInfo(lcUpdater) << "installed" << QString::fromStdString(release.version.description());
}

} // namespace Updater
