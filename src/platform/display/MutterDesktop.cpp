/*
 * Keeps the virtual monitors we create in a GNOME compositor, numbers everyone's monitors, and
 * sends layout and pointer requests over one bus connection. A display starts as a pair of
 * sessions without a monitor; resizing starts a consumer at the wanted size and waits for the
 * monitor, whose connector is then remembered. The bus thread records signals in the shared events
 * object and posts to the main thread, which marks ended displays and calls their termination
 * handlers. A capture borrows a display's consumer through a claim, and the display keeps its size
 * until that claim is dropped.
 */
#include "MutterDesktop.h"

#include <algorithm>

#include "DisplayLog.h"
#include "MutterNames.h"
#include "PipeWireConsumer.h"
#include "ToolkitOutputs.h"
#include "core/LogText.h"
#include "core/MainThread.h"

using namespace std::chrono_literals;
using namespace mutterNames;

namespace {

// The monitor comes within some 300 ms of the consumer's start; this bound only keeps a stuck
// compositor from hanging us.
constexpr auto monitorWait = 5s;

} // namespace

// A capture's hold on one display's pictures; lets go when dropped, on any thread.
class MutterDesktop::Claim final : public Pictures
{
public:
    Claim(std::shared_ptr<PipeWireConsumer> consumer,
          std::shared_ptr<MutterEvents> events,
          std::string session)
        : m_consumer(std::move(consumer))
        , m_events(std::move(events))
        , m_session(std::move(session))
    {}

    PipeWireConsumer &consumer() override { return *m_consumer; }

    // True as soon as the session has closed, also when that happened before the call; false when
    // the timeout passes first. It needs nothing of the desktop, just the shared events, so a
    // capture thread may wait here while the desktop is destroyed.
    bool waitUntilGone(std::chrono::milliseconds timeout) override
    {
        std::unique_lock lock(m_events->mutex);
        return m_events->changed.wait_for(lock, timeout, [&] {
            return m_events->isClosed(m_session);
        });
    }

private:
    // Shared with the display, so the consumer stays valid for the capture even after the display
    // is removed and drops its own reference.
    std::shared_ptr<PipeWireConsumer> m_consumer;
    std::shared_ptr<MutterEvents> m_events;
    std::string m_session;
};

// Builds the desktop first, since the handlers need its events, and then the bus. The handlers
// hold the desktop weakly: a strong reference would form a cycle, as the desktop owns the bus that
// owns the handlers. The raw events pointer holds because the desktop's destructor stops the bus
// thread before it releases the events.
std::shared_ptr<MutterDesktop> MutterDesktop::open(Settings settings)
{
    std::shared_ptr<MutterDesktop> desktop(new MutterDesktop(std::move(settings)));
    const std::weak_ptr<MutterDesktop> weak = desktop;
    MutterEvents *events = desktop->m_events.get();
    const auto report = [weak] {
        postToMain(weak, [](MutterDesktop &strong) { strong.noticeRemovals(); });
    };
    // On the bus thread.
    const auto onSignal = [events, report](const MutterBus::Signal &signal) {
        if (events->record(signal)) {
            report();
        }
    };
    const auto onClosed = [events, report] {
        // Recorded before the report, so that the check on the main thread already finds it.
        events->recordBusClosed();
        qCInfo(lcDisplay, "the connection to the session bus closed");
        report();
    };
    desktop->m_bus = MutterBus::open(desktop->m_settings.busAddress, onSignal, onClosed);
    // Both services are needed, because a display's screen-cast session is tied to a
    // remote-desktop session. Returning null destroys the desktop, which has no displays yet and
    // so never touches a null bus.
    if (!desktop->m_bus || !desktop->m_bus->hasOwner(screenCastService)
        || !desktop->m_bus->hasOwner(remoteDesktopService)) {
        qCInfo(lcDisplay,
               "GNOME's compositor is not on the session bus: no %s and %s there",
               screenCastService,
               remoteDesktopService);
        return nullptr;
    }
    return desktop;
}

MutterDesktop::MutterDesktop(Settings settings)
    : m_settings(std::move(settings))
{}

// The order matters: sessions are stopped while the bus still works, the consumers go with m_own,
// and the bus goes last, which joins its thread. Displays already marked gone have no session left
// to stop.
MutterDesktop::~MutterDesktop()
{
    letToolkitTakeInOutputs();
    for (auto &[id, own] : m_own) {
        if (!own.gone) {
            own.sessions.stop(*m_bus);
        }
    }
    m_own.clear();
    m_bus.reset();
}

// Asks the compositor anew at each call and blocks for the reply, up to the default five seconds;
// nothing is cached here.
std::optional<MutterLayout> MutterDesktop::layout()
{
    const MutterBus::Reply reply = m_bus->call(displayConfigService,
                                               displayConfigPath,
                                               displayConfigService,
                                               "GetCurrentState",
                                               nullptr);
    if (!reply) {
        qCInfo(lcDisplay, "no display layout: %s", reply.error.c_str());
        return std::nullopt;
    }
    return MutterLayout::read(reply.value.get());
}

// Our live displays answer with the id add() gave them; other connectors are numbered on first
// sight and keep that number.
DisplayId MutterDesktop::idOf(const std::string &connector)
{
    for (const auto &[id, own] : m_own) {
        if (own.connector == connector && !own.gone) {
            return id;
        }
    }
    // The counter moves only when the name is new. With m_lastId at 3, an unknown connector gets 4
    // and the counter becomes 4, while a known one keeps its number. add() draws from the same
    // counter, so the two kinds of id cannot collide.
    const auto [found, added] = m_ids.try_emplace(connector, m_lastId + 1);
    if (added) {
        ++m_lastId;
    }
    return found->second;
}

std::optional<std::string> MutterDesktop::connectorOf(DisplayId display)
{
    // A display of ours is settled here and never looked up among the others: without a monitor,
    // or once gone, it has no connector.
    if (const auto own = m_own.find(display); own != m_own.end()) {
        if (own->second.gone || own->second.connector.empty()) {
            return std::nullopt;
        }
        return own->second.connector;
    }
    for (const auto &[connector, id] : m_ids) {
        if (id == display) {
            return connector;
        }
    }
    return std::nullopt;
}

// Null also means that the display is not ours, which callers use as a test. A display that is
// gone still answers until remove(), and the pointer is valid until then.
const VirtualDisplayDescriptor *MutterDesktop::descriptor(DisplayId display) const
{
    const auto found = m_own.find(display);
    return found == m_own.end() ? nullptr : &found->second.descriptor;
}

bool MutterDesktop::isOwnConnector(const std::string &connector) const
{
    // Displays that are gone do not count, since the compositor may give their connector name to
    // another monitor.
    return std::any_of(m_own.begin(), m_own.end(), [&](const auto &entry) {
        return !entry.second.gone && entry.second.connector == connector;
    });
}

Refusable<DisplayId> MutterDesktop::add(const VirtualDisplayDescriptor &descriptor,
                                        DisplayServer::TerminationHandler onTerminated)
{
    Refusable<MutterSessions> sessions = MutterSessions::create(*m_bus, *m_events);
    if (!sessions) {
        return Refusal(sessions.reason());
    }
    // Taken after the sessions were made, so a refusal uses up no number. The first id is 1, which
    // leaves 0 free to mean no display.
    const DisplayId id = ++m_lastId;
    m_own.emplace(id,
                  Own{.descriptor = descriptor,
                      .onTerminated = std::move(onTerminated),
                      .sessions = *std::move(sessions)});
    return id;
}

bool MutterDesktop::resize(DisplayId display, PixelSize size)
{
    // Comes before the look-up, so that a display whose session has just ended is refused instead
    // of waited for.
    noticeRemovals();
    Own *own = live(display);
    if (!own || size.width <= 0 || size.height <= 0) {
        return false;
    }
    if (!own->claim.expired()) {
        qCInfo(lcDisplay, "no resize while a capture takes the display's pictures");
        return false;
    }
    // Already shown at this size, so the monitor is left alone; restarting the consumer would make
    // it vanish and return. An empty connector means the monitor never appeared, and then the
    // attempt is made again.
    if (own->consumer && own->consumer->size() == size && !own->connector.empty()) {
        return true;
    }
    if (own->connector.empty()) {
        // Whatever shows now is someone else's: ours is the monitor that comes.
        const auto before = layout();
        for (const MutterMonitor &monitor :
             before ? before->monitors : std::vector<MutterMonitor>{}) {
            // Numbering the present monitors puts them into m_ids, and waitForMonitor() takes a
            // connector that is in neither list for ours.
            if (!isOwnConnector(monitor.connector)) {
                idOf(monitor.connector);
            }
        }
    }
    // A consumer keeps the size it negotiated: the new size needs a new one, and the old one
    // goes first, taking the monitor with it.
    letToolkitTakeInOutputs();
    own->consumer.reset();
    auto consumer = PipeWireConsumer::start(own->sessions.node, size);
    if (!consumer) {
        qCWarning(lcDisplay, "no consumer for the virtual monitor: %s", consumer.reason().c_str());
        return false;
    }
    own->consumer = *std::move(consumer);
    const auto connector = waitForMonitor(*own, size);
    letToolkitTakeInOutputs();
    if (!connector) {
        qCWarning(lcDisplay, "the virtual monitor did not show at %dx%d", size.width, size.height);
        return false;
    }
    own->connector = *connector;
    // An id given to this name while it was another monitor's must no longer lead connectorOf() to
    // our display.
    m_ids.erase(*connector);
    return true;
}

// Alternates between reading the layout and sleeping until it changes. The deadline is fixed once,
// so a stream of unrelated changes cannot stretch the wait. Empty when time runs out or the
// session closes.
std::optional<std::string> MutterDesktop::waitForMonitor(const Own &own, PixelSize size)
{
    const auto deadline = std::chrono::steady_clock::now() + monitorWait;
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(m_events->mutex);
            // Read before the layout is asked for, so a change during the query is not lost. If 7
            // is seen here and the count reaches 8 meanwhile, the wait below returns at once and
            // the layout is read again.
            seen = m_events->layoutChanges;
        }
        if (const auto current = layout()) {
            for (const MutterMonitor &monitor : current->monitors) {
                const bool candidate = own.connector.empty()
                    ? !isOwnConnector(monitor.connector) && !m_ids.contains(monitor.connector)
                    : monitor.connector == own.connector;
                // The size tells the new monitor from the old one that may still be listed, and
                // the logical monitor shows that it has a place in the layout.
                if (candidate && monitor.pixelsWide == size.width
                    && monitor.pixelsHigh == size.height
                    && current->logicalMonitorOf(monitor.connector)) {
                    return monitor.connector;
                }
            }
        }
        std::unique_lock lock(m_events->mutex);
        if (!m_events->changed.wait_until(lock,
                                          deadline,
                                          [&] {
                                              return m_events->layoutChanges != seen
                                                  || m_events->isClosed(own.sessions.remoteSession);
                                          })
            || m_events->isClosed(own.sessions.remoteSession)) {
            return std::nullopt;
        }
    }
}

// The termination handler is not called, as the removal is our own. An unknown id is ignored, so a
// second call does nothing.
void MutterDesktop::remove(DisplayId display)
{
    const auto found = m_own.find(display);
    if (found == m_own.end()) {
        return;
    }
    Own &own = found->second;
    letToolkitTakeInOutputs();
    own.consumer.reset();
    if (!own.gone) {
        own.sessions.stop(*m_bus);
    }
    m_own.erase(found);
}

Refusable<> MutterDesktop::arrange(const MutterLayout &layout,
                                   const std::vector<MutterLogicalMonitor> &arrangement)
{
    const MutterBus::Reply reply = m_bus->call(displayConfigService,
                                               displayConfigPath,
                                               displayConfigService,
                                               "ApplyMonitorsConfig",
                                               temporaryConfiguration(layout, arrangement));
    if (!reply) {
        return Refusal(reply.error);
    }
    return {};
}

Refusable<std::shared_ptr<MutterDesktop::Pictures>> MutterDesktop::claimPictures(DisplayId display)
{
    noticeRemovals();
    Own *own = live(display);
    if (!own || !own->consumer) {
        return Refusal("the display to capture is not shown");
    }
    if (!own->claim.expired()) {
        return Refusal("another capture takes the display's pictures");
    }
    auto claim = std::make_shared<Claim>(own->consumer, m_events, own->sessions.remoteSession);
    // Held weakly, so dropping the last reference to the claim is the whole release: the next
    // claim or resize finds it expired.
    own->claim = claim;
    return claim;
}

std::optional<MutterDesktop::PointerPlace> MutterDesktop::pointer()
{
    if (m_pointer && !live(m_pointer->display)) {
        m_pointer.reset();
    }
    return m_pointer;
}

bool MutterDesktop::pointerMotion(DisplayId display, double x, double y)
{
    const Own *own = live(display);
    const bool moved = own && own->sessions.pointerMotion(*m_bus, x, y);
    if (moved) {
        // Noted only after the motion was sent, so a failed one leaves the last known place
        // standing.
        m_pointer = PointerPlace{display, x, y};
    }
    return moved;
}

bool MutterDesktop::pointerButton(DisplayId display, bool pressed)
{
    const Own *own = live(display);
    return own && own->sessions.pointerButton(*m_bus, pressed);
}

bool MutterDesktop::pointerAxis(DisplayId display, int verticalSteps, int horizontalSteps)
{
    const Own *own = live(display);
    return own && own->sessions.pointerAxis(*m_bus, verticalSteps, horizontalSteps);
}

// Works in three passes: mark the ended displays and gather their handlers under the events lock,
// drop their consumers, then run the handlers. These run without the lock and from a local list,
// so a handler may remove displays or call back in here without a deadlock or a broken iteration.
void MutterDesktop::noticeRemovals()
{
    std::vector<DisplayServer::TerminationHandler> handlers;
    {
        const std::lock_guard lock(m_events->mutex);
        for (auto &[id, own] : m_own) {
            if (!own.gone && m_events->isClosed(own.sessions.remoteSession)) {
                qCInfo(lcDisplay,
                       "the virtual monitor %s was removed",
                       oneLine(own.connector).c_str());
                own.gone = true;
                // The handler is moved out and the display is marked gone, so each removal is
                // reported once.
                handlers.push_back(std::exchange(own.onTerminated, {}));
            }
        }
    }
    for (auto &[id, own] : m_own) {
        if (own.gone) {
            own.consumer.reset();
        }
    }
    for (const auto &handler : handlers) {
        if (handler) {
            handler();
        }
    }
}

// Null for an unknown display and for one that is gone. The pointer lasts until the display is
// removed.
MutterDesktop::Own *MutterDesktop::live(DisplayId display)
{
    const auto found = m_own.find(display);
    return found == m_own.end() || found->second.gone ? nullptr : &found->second;
}
