// The update flow: looking for a release, installing it, and the offer to move into Applications.
#include "Desktop.h"
#include "Model.h"
#include "ModelTexts.h"
#include "UpdateServices.h"
#include "core/Detached.h"
#include "core/Placeholders.h"

namespace {

// Turns whatever was thrown into a Failure that can be shown: a Failure passes through unchanged,
// and anything else becomes the `otherwise` case with the context's host. An exception_ptr can be
// looked into only by rethrowing it, and it must not be null here, which both callers check first.
Updater::Failure updateFailure(const std::exception_ptr &error,
                               Updater::Failure::Case otherwise,
                               const Updater::Context &context)
{
    try {
        std::rethrow_exception(error);
    } catch (const Updater::Failure &failure) {
        return failure;
    } catch (...) {
        return {otherwise, Updater::host(context)};
    }
}

} // namespace

QCoro::Task<> Model::checkForUpdate(bool manual)
{
    const UpdateServices &updates = m_services.updates;
    // While an install runs, a check would overwrite its progress note and could replace the
    // offer.
    if (m_updating) {
        co_return;
    }
    // With no current version there is nothing to compare a release with, so no request is made,
    // and only a manual check says why.
    if (!updates.current) {
        if (manual) {
            setUpdateNote(std::string(modeltexts::developmentCopy));
        }
        co_return;
    }
    const QPointer<Model> self(this);
    // Stamped before the request goes out, so a check that fails counts as a check too.
    lastUpdateCheck = m_services.clock.wallNow();
    if (manual) {
        setUpdateNote(std::string(modeltexts::checking));
    }
    std::optional<Updater::Release> found;
    std::exception_ptr failed;
    try {
        found = co_await Updater::latest(updates.context);
    } catch (...) {
        // Kept rather than handled here, because the model may be gone by now and the handler
        // would touch its members.
        failed = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // A failed check leaves an earlier offer standing, and an automatic one fails without a word.
    if (failed) {
        if (manual) {
            setUpdateNote(
                updateFailure(failed, Updater::Failure::noRelease, updates.context).description());
        }
        co_return;
    }
    // A release that is not an offer for this version and system is dropped, so setUpdate() below
    // also clears an offer made earlier.
    if (found && !Updater::offers(*found, *updates.current, updates.system)) {
        found.reset();
    }
    const bool offered = found.has_value();
    setUpdate(std::move(found));
    if (manual) {
        setUpdateNote(offered ? std::string() : std::string(modeltexts::upToDate));
    } else if (offered) {
        // An automatic check that finds a release clears the old note; one that finds nothing
        // leaves the note as it was.
        setUpdateNote({});
    }
}

void Model::installUpdate()
{
    const UpdateServices &updates = m_services.updates;
    // The update and the current version are dereferenced below, so both must be there. Refusing
    // while m_updating is set keeps installs to one at a time.
    if (!m_update || !updates.current || m_updating || m_running || m_busy) {
        return;
    }
    // A copy that cannot be replaced in place sends the user to the download page instead; the
    // offer stays and m_updating is not set.
    if (!updates.bundle || !Updater::replaceable(*updates.bundle, updates.context)) {
        setUpdateNote(
            Updater::words(Updater::Failure::cannotReplace, Updater::host(updates.context)));
        m_services.desktop.openURL(Updater::downloadPage(updates.context));
        return;
    }
    const std::string version = m_update->version.description();
    setUpdating(true);
    setUpdateNote(fillIn(modeltexts::downloadingVersion, {{"version", version}}));
    log(fillIn(modeltexts::installingLog,
               {{"version", version}, {"current", updates.current->description()}}));
    m_install = CancelToken();
    detach(runInstall(*m_update, m_install), "the update");
}

// Takes the release by value, since m_update may change while the coroutine is suspended. The
// bundle is dereferenced unchecked: installUpdate() has made sure of it.
QCoro::Task<> Model::runInstall(Updater::Release release, CancelToken cancel)
{
    const UpdateServices &updates = m_services.updates;
    const QPointer<Model> self(this);
    std::exception_ptr failed;
    try {
        co_await Updater::install(release,
                                  *updates.bundle,
                                  updates.current,
                                  updates.context,
                                  std::move(cancel));
    } catch (...) {
        failed = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (m_quitting) {
        // The owner quit meanwhile: whether the new version is in place or not, nothing starts
        // again.
        m_services.desktop.terminate();
        co_return;
    }
    if (failed) {
        const Updater::Failure failure =
            updateFailure(failed, Updater::Failure::download, updates.context);
        log(fillIn(modeltexts::installFailedLog,
                   {{"failure", Updater::caseName(failure.which())}}));
        setUpdating(false);
        setUpdateNote(failure.description());
        co_return;
    }
    // The standby display is let go before the new copy starts, so the two never hold one at the
    // same time.
    standby.reset();
    if (updates.relaunch(*updates.bundle)) {
        m_services.desktop.terminate();
        co_return;
    }
    // The install worked but the new copy did not start: this one runs on, drops the offer and
    // says the version is in place.
    setUpdating(false);
    setUpdate(std::nullopt);
    setUpdateNote(fillIn(modeltexts::isInPlace, {{"version", release.version.description()}}));
}

void Model::offerMove()
{
    const UpdateServices &updates = m_services.updates;
    Desktop &desktop = m_services.desktop;
    const int chosen = desktop.runAlert(
        {.message = std::string(modeltexts::moveQuestion),
         .informativeText = std::string(modeltexts::moveWhy),
         .buttons = {std::string(modeltexts::moveButton), std::string(modeltexts::notNow)}});
    // The answer is the index of the button, so 0 is the move button and 1 is "not now".
    if (chosen != 0 || !updates.bundle) {
        return;
    }
    const std::optional<std::filesystem::path> moved =
        Updater::moveToApplications(*updates.bundle, updates.applicationFolders, updates.context);
    // This copy quits only once the moved one has been launched; otherwise it stays and explains
    // how to move it by hand.
    if (moved && updates.relaunch(*moved)) {
        desktop.terminate();
        return;
    }
    desktop.runAlert({.message = std::string(modeltexts::couldNotMove),
                      .informativeText = std::string(modeltexts::moveByHand),
                      .buttons = {}});
}
