/*
 * Looks for a release, hands it to the owner as an offer, and installs the offered one as a
 * detached task. The owner's updating flag keeps looks and installs apart: install sets it, and
 * runInstall clears it unless the program is about to end. Quitting during an install cancels the
 * task and leaves it to terminate the program. Separately, the constructor clears leftovers and
 * may set a timer for the offer to move the program.
 */
#include "UpdateFlow.h"

#include "Desktop.h"
#include "ModelTexts.h"
#include "UpdateServices.h"
#include "core/Detached.h"
#include "core/Placeholders.h"
#include "core/Scheduler.h"

namespace {

// An Updater failure passes through with its own case; any other exception becomes the case the
// caller names, noRelease for a look and download for an install, with the host from the context.
Updater::Failure updateFlowFailure(const std::exception_ptr &error,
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

UpdateFlow::UpdateFlow(const UpdateServices &updates,
                       Desktop &desktop,
                       Scheduler &main,
                       const Clock &clock,
                       Owner owner)
    : m_updates(updates)
    , m_desktop(desktop)
    , m_clock(clock)
    , m_owner(std::move(owner))
{
    if (m_updates.bundle) {
        Updater::removeLeftovers(*m_updates.bundle, m_updates.context);
    }
    if (m_updates.bundle && Updater::isTranslocated(*m_updates.bundle, m_updates.context)) {
        // The timer goes with the flow, so the offer never outlives it.
        m_moveOffer = main.after(moveOfferDelay, [this] { offerMove(); });
    }
}

UpdateFlow::~UpdateFlow() = default;

QCoro::Task<> UpdateFlow::checkWhenDue()
{
    // The first call is due because the last look starts at the epoch. The comparison is strict:
    // at exactly 86,400 s no look is made, just after it one is.
    if (m_clock.wallNow() - m_lastCheck > checkEvery) {
        co_await check(false);
    }
}

QCoro::Task<> UpdateFlow::check(bool manual)
{
    const UpdateServices &updates = m_updates;
    if (m_owner.updating()) {
        co_return;
    }
    if (!updates.current) {
        if (manual) {
            m_owner.showNote(std::string(modeltexts::developmentCopy));
        }
        co_return;
    }
    const std::weak_ptr<char> alive = m_alive;
    // Stamped before the request, so a look that fails also counts and the automatic one waits a
    // full day again. A manual look moves the time as well; a development copy has returned before
    // this and leaves it unchanged.
    m_lastCheck = m_clock.wallNow();
    if (manual) {
        m_owner.showNote(std::string(modeltexts::checking));
    }
    std::optional<Updater::Release> found;
    std::exception_ptr failed;
    try {
        found = co_await Updater::latest(updates.context);
    } catch (...) {
        // Kept rather than handled here, so that the test of alive below comes before any use of
        // the owner, on failure as on success.
        failed = std::current_exception();
    }
    if (alive.expired()) {
        co_return;
    }
    if (failed) {
        if (manual) {
            m_owner.showNote(updateFlowFailure(failed, Updater::Failure::noRelease, updates.context)
                                 .description());
        }
        co_return;
    }
    // A release that does not suit this version or system is emptied here, and the offer call
    // below then replaces an earlier offer with none.
    if (found && !Updater::offers(*found, *updates.current, updates.system)) {
        found.reset();
    }
    const bool offered = found.has_value();
    m_owner.offer(std::move(found));
    if (manual) {
        // A manual look ends with a note either way, an empty one in place of the checking text
        // when there is an offer. An automatic look that finds nothing leaves the note as it was.
        m_owner.showNote(offered ? std::string() : std::string(modeltexts::upToDate));
    } else if (offered) {
        m_owner.showNote({});
    }
}

void UpdateFlow::install()
{
    const UpdateServices &updates = m_updates;
    const std::optional<Updater::Release> &release = m_owner.offered();
    if (!release || !updates.current || m_owner.updating() || !m_owner.idle()) {
        return;
    }
    if (!updates.bundle || !Updater::replaceable(*updates.bundle, updates.context)) {
        m_owner.showNote(
            Updater::words(Updater::Failure::cannotReplace, Updater::host(updates.context)));
        m_desktop.openURL(Updater::downloadPage(updates.context));
        return;
    }
    // Copied before the owner is called, because `release` refers to the owner's own value, which
    // may change while the install runs.
    const Updater::Release installing = *release;
    const std::string version = installing.version.description();
    m_owner.setUpdating(true);
    m_owner.showNote(fillIn(modeltexts::downloadingVersion, {{"version", version}}));
    m_owner.log(fillIn(modeltexts::installingLog,
                       {{"version", version}, {"current", updates.current->description()}}));
    // A new token for each install: the one from an earlier install may already be cancelled. The
    // member stays behind so that quitDuringInstall can reach the running task.
    m_install = CancelToken();
    detach(runInstall(installing, m_install), "the update");
}

QCoro::Task<> UpdateFlow::runInstall(Updater::Release release, CancelToken cancel)
{
    const UpdateServices &updates = m_updates;
    Desktop &desktop = m_desktop;
    const std::weak_ptr<char> alive = m_alive;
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
    if (alive.expired()) {
        co_return;
    }
    if (m_quitting) {
        // The owner quit meanwhile: whether the new version is in place or not, nothing starts
        // again.
        desktop.terminate();
        co_return;
    }
    // The offer is left in place on failure, so once updating is cleared the same release can be
    // installed again.
    if (failed) {
        const Updater::Failure failure =
            updateFlowFailure(failed, Updater::Failure::download, updates.context);
        m_owner.log(fillIn(modeltexts::installFailedLog,
                           {{"failure", Updater::caseName(failure.which())}}));
        m_owner.setUpdating(false);
        m_owner.showNote(failure.description());
        co_return;
    }
    m_owner.installed();
    // While the relaunch succeeds, updating stays true until the program ends. When nothing was
    // started, the old process goes on: the flag is cleared, the offer withdrawn because that
    // version is already on disk, and the note says so.
    if (updates.relaunch(*updates.bundle)) {
        desktop.terminate();
        co_return;
    }
    m_owner.setUpdating(false);
    m_owner.offer(std::nullopt);
    m_owner.showNote(fillIn(modeltexts::isInPlace, {{"version", release.version.description()}}));
}

bool UpdateFlow::quitDuringInstall()
{
    if (!m_owner.updating()) {
        return false;
    }
    // The install task ends the program once the install has ended.
    m_quitting = true;
    // The flag must be set before the cancel, so that the task finds it however soon it resumes;
    // otherwise it could report a failed install and leave the program running.
    m_install.cancel();
    return true;
}

void UpdateFlow::offerMove()
{
    const UpdateServices &updates = m_updates;
    const int chosen = m_desktop.runAlert(
        {.message = std::string(modeltexts::moveQuestion),
         .informativeText = std::string(modeltexts::moveWhy),
         .buttons = {std::string(modeltexts::moveButton), std::string(modeltexts::notNow)}});
    // Button 0 is the move button, the first in the list; any other answer leaves the copy where
    // it is.
    if (chosen != 0 || !updates.bundle) {
        return;
    }
    const std::optional<std::filesystem::path> moved =
        Updater::moveToApplications(*updates.bundle, updates.applicationFolders, updates.context);
    // The program ends only when the move and the relaunch both succeed; if either fails it stays
    // open and the second alert asks for a move by hand.
    if (moved && updates.relaunch(*moved)) {
        m_desktop.terminate();
        return;
    }
    m_desktop.runAlert({.message = std::string(modeltexts::couldNotMove),
                        .informativeText = std::string(modeltexts::moveByHand),
                        .buttons = {}});
}
