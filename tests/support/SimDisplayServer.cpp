/*
 * Keeps the displays in one table, which queries read and which completed configurations, mode
 * changes and removals alter. A virtual display gets there in two stages: creating it reserves an
 * id and parks its descriptor, and the first accepted mode moves it into the table, where queries
 * start to see it. Its handle takes it out again when destroyed. Handles and configurations refer
 * back to the server, which therefore has to outlive them.
 */
#include "SimDisplayServer.h"

#include <algorithm>
#include <thread>
#include <utility>

class SimDisplayServer::Handle final : public VirtualDisplayHandle
{
public:
    Handle(SimDisplayServer &server, DisplayId id)
        : m_server(server)
        , m_id(id)
    {}

    // Withdraws the display in whichever stage it is, together with its termination handler, so a
    // later reportRemoval for this id calls nothing.
    ~Handle() override { m_server.release(m_id); }

    DisplayId id() const override { return m_id; }

    bool apply(const DisplayMode &mode) override { return m_server.apply(m_id, mode); }

private:
    SimDisplayServer &m_server;
    DisplayId m_id;
};

class SimDisplayServer::Configuration final : public DisplayConfiguration
{
public:
    explicit Configuration(SimDisplayServer &server)
        : m_server(server)
    {
        m_server.configurationLog.push_back("begin");
    }

    bool mirrorNone(DisplayId display) override
    {
        m_server.configurationLog.push_back("mirrorNone " + std::to_string(display));
        // The change keeps the id and looks the display up again on completion: until then the
        // display may be removed, or the table may move its elements, which would leave a stored
        // pointer dangling.
        m_changes.push_back([this, display] {
            if (Display *found = m_server.find(display)) {
                found->mirrorSet = 0;
            }
        });
        return m_server.find(display) != nullptr;
    }

    bool setOrigin(DisplayId display, std::int32_t x, std::int32_t y) override
    {
        m_server.configurationLog.push_back("setOrigin " + std::to_string(display) + " "
                                            + std::to_string(x) + " " + std::to_string(y));
        m_changes.push_back([this, display, x, y] {
            if (Display *found = m_server.find(display)) {
                found->bounds.x = x;
                found->bounds.y = y;
            }
        });
        // The step is logged and queued even for an unknown display; the answer tells whether the
        // display exists now, not whether the change will take effect.
        return m_server.find(display) != nullptr;
    }

    bool completeForSession() override
    {
        m_server.configurationLog.push_back("complete");
        // A refused completion leaves the table untouched and the changes queued, until cancel
        // drops them.
        if (m_server.faults.completeFails) {
            return false;
        }
        // Changes run in the order they were asked for, so the later of two origins for one
        // display wins.
        for (const auto &change : m_changes) {
            change();
        }
        m_changes.clear();
        return true;
    }

    void cancel() override
    {
        m_server.configurationLog.push_back("cancel");
        m_changes.clear();
    }

private:
    SimDisplayServer &m_server;
    std::vector<std::function<void()>> m_changes;
};

SimDisplayServer::SimDisplayServer() = default;

SimDisplayServer::~SimDisplayServer() = default;

DisplayId SimDisplayServer::addDisplay(RectF bounds, bool builtin, std::uint32_t vendor)
{
    // Real and virtual displays draw ids from the same counter, which starts at 1; 0 stays free to
    // mean that there is no display.
    const DisplayId id = m_nextId++;
    m_displays.push_back({.id = id, .bounds = bounds, .builtin = builtin, .vendor = vendor});
    if (m_main == 0) {
        m_main = id;
    }
    return id;
}

void SimDisplayServer::setMain(DisplayId display)
{
    m_main = display;
}

void SimDisplayServer::mirror(DisplayId a, DisplayId b)
{
    // Both displays must be in the table. A fresh number also takes a display out of its former
    // set: after mirror(1, 2) both have set 1, and mirror(2, 3) moves 2 and 3 to set 2, leaving
    // display 1 alone in set 1.
    const int set = m_nextMirrorSet++;
    find(a)->mirrorSet = set;
    find(b)->mirrorSet = set;
}

const SimDisplayServer::Display *SimDisplayServer::display(DisplayId id) const
{
    const auto found = std::find_if(m_displays.begin(), m_displays.end(), [id](const Display &d) {
        return d.id == id;
    });
    return found == m_displays.end() ? nullptr : &*found;
}

SimDisplayServer::Display *SimDisplayServer::find(DisplayId id)
{
    return const_cast<Display *>(std::as_const(*this).display(id));
}

void SimDisplayServer::removeFromOutside(DisplayId display)
{
    // The termination handler stays registered, so the removal can be reported again. The handle
    // is still valid too: its release later finds no display to erase, and apply answers false.
    std::erase_if(m_displays, [display](const Display &d) { return d.id == display; });
    reportRemoval(display);
}

void SimDisplayServer::reportRemoval(DisplayId display)
{
    const auto handler = m_terminationHandlers.find(display);
    if (handler != m_terminationHandlers.end()) {
        // The thread gets its own copy of the handler, so the handler may drop the display's
        // handle, which erases the map entry, while it runs. A display without a handler, such as
        // one from addDisplay, is passed over.
        std::thread(handler->second).join();
    }
}

bool SimDisplayServer::virtualDisplaysSupported()
{
    return !faults.unsupported;
}

std::unique_ptr<VirtualDisplayHandle>
SimDisplayServer::createVirtualDisplay(const VirtualDisplayDescriptor &descriptor,
                                       TerminationHandler onTerminated)
{
    if (faults.unsupported || faults.refuseCreate) {
        return nullptr;
    }
    const DisplayId id = m_nextId++;
    // From here until a mode is accepted the display is missing from onlineDisplays, and bounds
    // answers an empty rectangle for it.
    m_notShownYet[id] = descriptor;
    m_terminationHandlers[id] = std::move(onTerminated);
    return std::make_unique<Handle>(*this, id);
}

bool SimDisplayServer::apply(DisplayId id, const DisplayMode &mode)
{
    // Asked before anything changes: after a refusal a shown display keeps its old mode, and a
    // parked one stays parked and can be given another mode.
    if (faults.refuseMode && faults.refuseMode(mode)) {
        return false;
    }
    // A display already shown keeps its origin and takes the new size; its neighbours are not
    // moved, so bounds may come to overlap.
    if (Display *shown = find(id)) {
        shown->mode = mode;
        shown->bounds.width = mode.pointsWide;
        shown->bounds.height = mode.pointsHigh;
        return true;
    }
    const auto pending = m_notShownYet.find(id);
    if (pending == m_notShownYet.end()) {
        return false; // removed meanwhile
    }
    // With displays spanning x 0 to 1920 and 1920 to 3200, right ends at 3200 and the new display
    // starts there. Starting from 0 means that displays lying wholly at negative x put the new one
    // at 0.
    double right = 0;
    for (const Display &other : m_displays) {
        right = std::max(right, other.bounds.maxX());
    }
    // The main display may have been removed, or none may exist yet; the new display's top is then
    // 0.
    const Display *main = display(m_main);
    m_displays.push_back({.id = id,
                          .bounds = {right,
                                     main ? main->bounds.minY() : 0.0,
                                     double(mode.pointsWide),
                                     double(mode.pointsHigh)},
                          .vendor = pending->second.vendorId,
                          .descriptor = pending->second,
                          .mode = mode});
    // Erased only now, because the new entry was filled from the descriptor this iterator points
    // to.
    m_notShownYet.erase(pending);
    if (m_main == 0) {
        m_main = id;
    }
    return true;
}

void SimDisplayServer::release(DisplayId id)
{
    std::erase_if(m_displays, [id](const Display &d) { return d.id == id; });
    m_notShownYet.erase(id);
    m_terminationHandlers.erase(id);
}

std::vector<DisplayId> SimDisplayServer::onlineDisplays()
{
    std::vector<DisplayId> ids;
    for (const Display &d : m_displays) {
        ids.push_back(d.id);
    }
    return ids;
}

RectF SimDisplayServer::bounds(DisplayId display)
{
    const Display *found = find(display);
    return found ? found->bounds : RectF{};
}

bool SimDisplayServer::isInMirrorSet(DisplayId display)
{
    // A set number alone is not enough: once the partner is removed, the display left behind keeps
    // its number but mirrors nothing.
    const Display *found = find(display);
    return found && found->mirrorSet != 0
        && std::any_of(m_displays.begin(), m_displays.end(), [found](const Display &other) {
               return other.id != found->id && other.mirrorSet == found->mirrorSet;
           });
}

DisplayId SimDisplayServer::mainDisplay()
{
    // m_main keeps the id of a display that has gone, and no other display is promoted in its
    // place; the answer is then 0 until setMain names one that exists.
    return find(m_main) ? m_main : 0;
}

bool SimDisplayServer::isBuiltin(DisplayId display)
{
    const Display *found = find(display);
    return found && found->builtin;
}

std::uint32_t SimDisplayServer::vendorNumber(DisplayId display)
{
    const Display *found = find(display);
    return found ? found->vendor : 0;
}

std::string SimDisplayServer::screenName(DisplayId display)
{
    return find(display) ? "SIM-" + std::to_string(display) : std::string();
}

std::unique_ptr<DisplayConfiguration> SimDisplayServer::beginConfiguration()
{
    if (faults.beginFails) {
        configurationLog.push_back("begin failed");
        return nullptr;
    }
    return std::make_unique<Configuration>(*this);
}

std::optional<PointF> SimDisplayServer::pointerLocation()
{
    return pointer;
}

bool SimDisplayServer::pointerCanReach(PointF location)
{
    return pointerArea.empty()
        || std::any_of(pointerArea.begin(), pointerArea.end(), [location](const RectF &area) {
               return area.contains(location);
           });
}

void SimDisplayServer::warpPointer(PointF location)
{
    // The warp is logged as asked, without consulting pointerArea. A pointer that cannot be read
    // stays unreadable.
    warps.push_back(location);
    if (pointer) {
        pointer = location;
    }
}
