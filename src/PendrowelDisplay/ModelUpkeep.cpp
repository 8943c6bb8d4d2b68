// Upkeep: the regular pass, the phone's notes, the link refresh and the standby display.
#include <algorithm>
#include <chrono>

#include "DerivedValues.h"
#include "Model.h"
#include "ModelTexts.h"
#include "TolvoDisplayKit/Power.h"
#include "core/Detached.h"
#include "core/Scheduler.h"

namespace {

using namespace std::chrono_literals;

// Counted by `ticks`, so the link is checked on passes 8, 16, 24 and so on.
constexpr int linkCheckEvery = 8; // passes
// Thirty searches that find nothing, each followed by a 3-second pause, span 90 seconds plus the
// time the searches take.
constexpr int startTries = 30;
constexpr std::chrono::seconds startTryPause{3};
constexpr std::chrono::seconds carSearchPause{4};

constexpr std::int32_t standbyPointsHigh = 400;
constexpr double standbyRefreshRate = 60;
constexpr std::uint32_t standbySerial = 900;
constexpr auto standbyExtendAfter = 1500ms;
constexpr auto standbyParkAfter = 500ms;

} // namespace

bool Model::wantsStandby() const
{
    return stayReady() && m_canHear && m_services.power.onAC()
        && !m_services.power.hasOtherMonitor();
}

// Lets one pass run at a time: a call made while another is suspended returns at once. A failure
// is held back until the flag is cleared, then passed on to the caller; without that, one failed
// pass would shut out all later ones.
QCoro::Task<> Model::tend()
{
    if (tending) {
        co_return;
    }
    tending = true;
    const QPointer<Model> self(this);
    std::exception_ptr failed;
    try {
        co_await tendPass();
    } catch (...) {
        failed = std::current_exception();
    }
    if (self) {
        tending = false;
    }
    if (failed) {
        std::rethrow_exception(failed);
    }
}

// One pass, in a fixed order: update check, link check, standby display, lid hold, then listening
// for a note. The model can be destroyed during any await, so `self` is tested after each one
// before a member is touched.
QCoro::Task<> Model::tendPass()
{
    const QPointer<Model> self(this);
    if (m_running || m_busy) {
        co_return;
    }
    if (autoUpdateCheck()) {
        co_await m_updates.checkWhenDue();
        if (!self) {
            co_return;
        }
    }
    // Passes that return early because a session is running or the model is busy are not counted,
    // so both rhythms below count idle passes only.
    ++ticks;
    if (ticks % linkCheckEvery == 0) {
        co_await checkLink();
        if (!self) {
            co_return;
        }
    }

    // Worked out after the awaits above, since power and monitors may have changed during them.
    const bool wanted = wantsStandby();
    if (wanted) {
        holdStandby();
    } else {
        standby.reset();
    }
    // Closing the lid suspends the machine unless something holds the lid switch, so the hold
    // is taken as soon as the standby display is wanted, before the lid closes.
    if (wanted && !listenActivity) {
        listenActivity = m_services.system.lidSwitchBlock(std::string(modeltexts::listening));
    } else if (!wanted) {
        listenActivity.reset();
    }

    const bool lidClosed = m_services.power.lidClosed();
    // With the lid open, every second pass listens (ticks 2, 4, 6). With it closed, each pass
    // does, but only while the standby display is wanted. If m_canHear is false, `wanted` is false
    // too and nothing is heard.
    const bool listen = m_canHear && !lidClosed ? ticks % 2 == 0 : wanted && lidClosed;
    const std::optional<Bytes> channel = m_linked.channel();
    if (!listen || !channel) {
        co_return;
    }
    const std::optional<MacLink::Channel::Note> note = co_await m_services.links.hear(*channel);
    // A note that arrives after the link was replaced is the old link's.
    if (!self || !note || m_linked.channel() != channel || !heardNonces.add(note->nonce)) {
        co_return;
    }
    if (note->kind == modeltexts::unlinkNote) {
        unlink();
        setRemoved(true);
        setLinkStatus({});
    } else if (note->kind == modeltexts::startNote) {
        // Awaited within the pass, so `tending` stays set and further passes are turned away until
        // the request has been dealt with.
        co_await startOnRequest();
    }
}

// Answers the phone's start note: searches repeatedly for a waiting screen and starts a session in
// the first room found. If the tries run out, it logs that, tells the user and sets the status.
QCoro::Task<> Model::startOnRequest()
{
    const QPointer<Model> self(this);
    setStatus(std::string(modeltexts::phoneAskedToStart));
    log(modeltexts::phoneAskedToStartLog);
    for (int attempt = 0; attempt < startTries; ++attempt) {
        if (m_running || m_busy || m_updating) {
            continue;
        }
        const std::optional<rendezvous::WaitingScreen> found =
            co_await m_services.sessions.findWaitingScreen(m_linked.secrets());
        if (!self) {
            co_return;
        }
        if (found) {
            // The secret that matched tells which linked screen is waiting, and so which name to
            // show.
            setCarLabel(m_linked.nameForSecret(found->secret));
            start(found->room, true);
            co_return;
        }
        co_await m_services.main.sleep(startTryPause, CancelToken{});
        if (!self) {
            co_return;
        }
    }
    // A session that began some other way meanwhile makes the message about no waiting screen out
    // of place.
    if (m_running || m_busy) {
        co_return;
    }
    log(modeltexts::noScreenWaitingLog);
    tell(std::string(modeltexts::noScreenNote));
    setStatus(std::string(modeltexts::noScreenWaiting));
}

// Asks the link first for its screens and names, then for its status. Each answer counts only if
// the channel is still the one it was asked on.
QCoro::Task<> Model::checkLink()
{
    const QPointer<Model> self(this);
    const std::optional<Bytes> channel = m_linked.channel();
    if (m_running || m_busy || !channel) {
        co_return;
    }
    const std::optional<MacLinker::HeardNames> heard =
        co_await m_services.links.hearNames(*channel);
    // Answers that arrive after the link was replaced are about the old link.
    if (!self || m_linked.channel() != channel) {
        co_return;
    }
    if (heard) {
        // Without a list of screens the linked ones stay as they are. With one, the store is cut
        // down first, so that the count is taken from what remains.
        if (heard->screens) {
            m_linked.keepOnly(*heard->screens);
            setLinkedCount(static_cast<int>(m_linked.ids().size()));
        }
        m_linked.setNames(heard->names);
        Q_EMIT changed(); // the screens' names are read through the link store
    }
    const std::optional<MacLinker::Status> status = co_await m_services.links.status(*channel);
    // `self` is tested first, as m_linked must not be read once the model is gone. A removed link
    // is then handled just like an unlink note in tendPass().
    if (self && status && status->removed && m_linked.channel() == channel) {
        unlink();
        setRemoved(true);
        setLinkStatus({});
    }
}

// Keeps the waiting room up to date until the token is cancelled or the model is gone. The link is
// checked once beforehand, so the first search uses the current screens.
QCoro::Task<> Model::watchForCar(CancelToken token)
{
    const QPointer<Model> self(this);
    co_await checkLink();
    while (self && !token.isCancelled()) {
        if (!m_running && !m_busy && m_linkedCount > 0) {
            const std::optional<rendezvous::WaitingScreen> found =
                co_await m_services.sessions.findWaitingScreen(m_linked.secrets());
            if (!self || token.isCancelled()) {
                co_return;
            }
            // Set to nothing when no screen is found, so a room that is no longer waiting stops
            // being offered.
            setWaitingRoom(found ? std::optional(found->room) : std::nullopt);
            if (found) {
                setCarLabel(m_linked.nameForSecret(found->secret));
            }
        } else {
            setWaitingRoom(std::nullopt);
        }
        // The token goes to the sleep as well, and the loop's condition tests both it and `self`
        // again afterwards.
        co_await m_services.main.sleep(carSearchPause, token);
    }
}

// Does nothing when a display is already held, so each pass can call it freely.
void Model::holdStandby()
{
    if (standby) {
        return;
    }
    try {
        standby = std::make_unique<VirtualDisplay>(
            VirtualDisplay::Platform{.displays = m_services.displays, .main = m_services.main},
            std::string(modeltexts::standbyName),
            derived::standbyPointsWide,
            standbyPointsHigh,
            standbyRefreshRate,
            standbySerial);
    } catch (const VirtualDisplay::Failure &) {
        return; // the next pass that wants it tries again
    }
    // This raw pointer serves to recognise the display later. The callback and settleStandby() may
    // outlive it, so they compare it with `standby` before using it.
    const VirtualDisplay *display = standby.get();
    const QPointer<Model> self(this);
    standby->setOnRemoved([self, display] {
        if (self) {
            self->standbyRemoved(display);
        }
    });
    detach(settleStandby(display), "the standby display");
}

void Model::standbyRemoved(const VirtualDisplay *display)
{
    // The comparison comes first: `display` is dereferenced only when it is the one held, and word
    // of an older display changes nothing.
    if (standby.get() == display && !display->isOnline()) {
        standby.reset();
    }
}

// Extends the new display and then parks it, with a wait before each step. After each wait the
// display must still be the one held, since a pass may have dropped or replaced it.
QCoro::Task<> Model::settleStandby(const VirtualDisplay *display)
{
    const QPointer<Model> self(this);
    co_await m_services.main.sleep(standbyExtendAfter, CancelToken{});
    // The display may have been dropped meanwhile; only the one still held is touched.
    if (!self || standby.get() != display) {
        co_return;
    }
    try {
        standby->makeExtended();
    } catch (const VirtualDisplay::Failure &) {
        // Parked all the same.
    }
    co_await m_services.main.sleep(standbyParkAfter, CancelToken{});
    if (self && standby.get() == display) {
        standby->parkOutOfTheWay();
    }
}
