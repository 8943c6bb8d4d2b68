/*
 * Runs a loop of passes that each give way to a running or starting session. A pass may look for
 * updates and refresh the link, then sets the standby display and the lid hold to match the
 * present conditions, and last may listen for one note from the phone, which can unlink this
 * computer or begin a search for a waiting screen. The menu's car search is a separate loop with
 * its own token. Since each wait can outlast this object or the link, the tasks test alive, and
 * the link's channel where it matters, before they act on an answer.
 */
#include "Upkeep.h"

#include "LinkService.h"
#include "ModelServices.h"
#include "ModelTexts.h"
#include "Session.h"
#include "StoredSettings.h"
#include "TolvoDisplayKit/Power.h"
#include "TolvoStream/link/LinkedScreens.h"
#include "TolvoStream/link/MacLinker.h"
#include "core/Detached.h"
#include "core/LogText.h"
#include "core/Placeholders.h"
#include "core/Scheduler.h"

namespace {

constexpr int linkCheckEvery = 8; // passes
constexpr int startTries = 30;
constexpr std::chrono::seconds startTryPause{3};
constexpr std::chrono::seconds carSearchPause{4};

} // namespace

Upkeep::Upkeep(const ModelServices &services,
               const StoredSettings &stored,
               LinkedScreens &linked,
               Owner owner)
    : m_services(services)
    , m_stored(stored)
    , m_linked(linked)
    , m_owner(std::move(owner))
    , m_standby(services.displays, services.main)
{}

Upkeep::~Upkeep()
{
    m_end.cancel();
}

QCoro::Task<> Upkeep::run()
{
    const std::weak_ptr<char> alive = m_alive;
    // A copy in the coroutine's frame, so the loop can still test it when the member is gone.
    const CancelToken end = m_end;
    co_await checkLink();
    while (!alive.expired() && !end.isCancelled()) {
        // A pass that fails ends only itself: upkeep goes on for the program's life.
        try {
            co_await tend();
        } catch (...) {
            if (!alive.expired()) {
                m_owner.log(fillIn(modeltexts::upkeepFailed,
                                   {{"reason", oneLine(m_owner.words(std::current_exception()))}}));
            }
        }
        if (alive.expired() || end.isCancelled()) {
            co_return;
        }
        co_await m_services.main.sleep(tendEvery, end);
    }
}

bool Upkeep::wantsStandby() const
{
    return m_stored.stayReady() && m_owner.canHear() && m_services.power.onAC()
        && !m_services.power.hasOtherMonitor();
}

// Takes the display but never drops it when unwanted; the next full pass does that.
void Upkeep::keepStandby()
{
    if (wantsStandby()) {
        m_standby.hold();
    }
}

void Upkeep::dropStandby()
{
    m_standby.drop();
}

void Upkeep::woke()
{
    m_owner.log(modeltexts::woke);
    // Dropping is not final: if the display is still wanted, the next full pass makes a new one.
    if (!m_owner.running() && !m_owner.busy()) {
        m_standby.drop();
    }
}

QCoro::Task<> Upkeep::tend()
{
    // A pass is suspended at its waits, so a second call can arrive in the middle of one. That
    // call returns at once and does not wait for the pass under way.
    if (m_tending) {
        co_return;
    }
    m_tending = true;
    const std::weak_ptr<char> alive = m_alive;
    std::exception_ptr failed;
    try {
        co_await pass();
    } catch (...) {
        failed = std::current_exception();
    }
    // The flag is cleared after a failed pass too, or each later pass would return at once. The
    // error is rethrown afterwards for the caller, which in run means a log line.
    if (!alive.expired()) {
        m_tending = false;
    }
    if (failed) {
        std::rethrow_exception(failed);
    }
}

QCoro::Task<> Upkeep::pass()
{
    const std::weak_ptr<char> alive = m_alive;
    if (m_owner.running() || m_owner.busy()) {
        co_return;
    }
    if (m_stored.autoUpdateCheck()) {
        co_await m_owner.checkForUpdateWhenDue();
        if (alive.expired()) {
            co_return;
        }
    }
    ++m_passes;
    // True on passes 8, 16, 24 and so on, at least 32 s apart with a 4 s pause between passes.
    // Passes that stop early for a session are not counted, and run has already made one refresh
    // before the first pass.
    if (m_passes % linkCheckEvery == 0) {
        co_await checkLink();
        if (alive.expired()) {
            co_return;
        }
    }

    // Worked out once, after the waits above, so the display, the lid hold and the listening below
    // all follow the same answer.
    const bool wanted = wantsStandby();
    if (wanted) {
        m_standby.hold();
    } else {
        m_standby.drop();
    }
    // Closing the lid suspends the machine unless something holds the lid switch, so the hold
    // is taken as soon as the standby display is wanted, before the lid closes.
    if (wanted && !m_lidHold) {
        m_lidHold = m_services.system.lidSwitchBlock(std::string(modeltexts::listening));
    } else if (!wanted) {
        m_lidHold.reset();
    }

    const bool lidClosed = m_services.power.lidClosed();
    // With the lid open and the phone able to be heard, the even passes listen, about every 8 s.
    // With the lid closed, each pass listens while standby is wanted, about every 4 s, and none
    // does otherwise.
    const bool listen = m_owner.canHear() && !lidClosed ? m_passes % 2 == 0 : wanted && lidClosed;
    const std::optional<Bytes> channel = m_linked.channel();
    if (!listen || !channel) {
        co_return;
    }
    const std::optional<MacLink::Channel::Note> note = co_await m_services.links.hear(*channel);
    // A note that arrives after the link was replaced is the old link's.
    if (alive.expired() || !note || m_linked.channel() != channel
        || !m_heardNonces.add(note->nonce)) {
        co_return;
    }
    if (note->kind == modeltexts::unlinkNote) {
        m_owner.removedByPhone();
    } else if (note->kind == modeltexts::startNote) {
        co_await startOnRequest();
    }
}

// The pass waits for this search, so m_tending stays set and no other pass runs until it ends. If
// each search finds nothing, the pauses alone take 90 s (30 tries of 3 s).
QCoro::Task<> Upkeep::startOnRequest()
{
    const std::weak_ptr<char> alive = m_alive;
    m_owner.setStatus(std::string(modeltexts::phoneAskedToStart));
    m_owner.log(modeltexts::phoneAskedToStartLog);
    for (int attempt = 0; attempt < startTries; ++attempt) {
        if (m_owner.running() || m_owner.busy() || m_owner.updating()) {
            continue;
        }
        const std::optional<rendezvous::WaitingScreen> found =
            co_await m_services.sessions.findWaitingScreen(m_linked.secrets());
        if (alive.expired()) {
            co_return;
        }
        if (found) {
            m_owner.setCarLabel(m_linked.nameForSecret(found->secret));
            m_owner.start(found->room);
            co_return;
        }
        co_await m_services.main.sleep(startTryPause, CancelToken{});
        if (alive.expired()) {
            co_return;
        }
    }
    // A session that began some other way makes the report of no waiting screen pointless, so
    // nothing is shown.
    if (m_owner.running() || m_owner.busy()) {
        co_return;
    }
    m_owner.log(modeltexts::noScreenWaitingLog);
    m_owner.tell(std::string(modeltexts::noScreenNote));
    m_owner.setStatus(std::string(modeltexts::noScreenWaiting));
}

QCoro::Task<> Upkeep::checkLink()
{
    const std::weak_ptr<char> alive = m_alive;
    const std::optional<Bytes> channel = m_linked.channel();
    if (m_owner.running() || m_owner.busy() || !channel) {
        co_return;
    }
    const std::optional<MacLinker::HeardNames> heard =
        co_await m_services.links.hearNames(*channel);
    // Answers that arrive after the link was replaced are about the old link.
    if (alive.expired() || m_linked.channel() != channel) {
        co_return;
    }
    if (heard) {
        // Without a list of screens none is removed; only the names are updated. With one, the
        // store is cut down first and the names are set on what remains.
        if (heard->screens) {
            m_linked.keepOnly(*heard->screens);
        }
        m_linked.setNames(heard->names);
        m_owner.screensChanged();
    }
    const std::optional<MacLinker::Status> status = co_await m_services.links.status(*channel);
    // The link may have been replaced during this second request as well, and an old link's
    // removal must not forget the new one.
    if (!alive.expired() && status && status->removed && m_linked.channel() == channel) {
        m_owner.removedByPhone();
    }
}

QCoro::Task<> Upkeep::watchForCar(CancelToken token)
{
    const std::weak_ptr<char> alive = m_alive;
    co_await checkLink();
    while (!alive.expired() && !token.isCancelled()) {
        if (!m_owner.running() && !m_owner.busy() && m_owner.linkedCount() > 0) {
            const std::optional<rendezvous::WaitingScreen> found =
                co_await m_services.sessions.findWaitingScreen(m_linked.secrets());
            // The token is tested again after the search, so a result that comes after the cancel
            // changes neither the room nor the label.
            if (alive.expired() || token.isCancelled()) {
                co_return;
            }
            // An empty search clears the room found before, as do a session and the lack of linked
            // screens below, so a screen that has gone is not shown as waiting.
            m_owner.setWaitingRoom(found ? std::optional(found->room) : std::nullopt);
            if (found) {
                m_owner.setCarLabel(m_linked.nameForSecret(found->secret));
            }
        } else {
            m_owner.setWaitingRoom(std::nullopt);
        }
        co_await m_services.main.sleep(carSearchPause, token);
    }
}
