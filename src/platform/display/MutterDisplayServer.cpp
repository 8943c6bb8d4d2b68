/*
 * Answers the application's display questions from the compositor's current layout and turns
 * layout changes into one new arrangement. Most queries follow the same path: display id to
 * connector, connector to an entry in a freshly read layout, then pixels to points. Without a
 * compositor the desktop pointer stays null and the methods give empty answers. Layout changes
 * start from a copy of the present arrangement, so monitors nobody mentioned keep their place.
 * Pointer positions are known and set only through displays of our own.
 */
#include "MutterDisplayServer.h"

#include <algorithm>

#include "DisplayLog.h"
#include "MutterDesktop.h"
#include "OwnDisplayHandles.h"

namespace {

// Releasing the handle ends the display's sessions, which removes the monitor.
using MutterVirtualDisplay = OwnVirtualDisplay<MutterDesktop>;

// Right of everything but `connector`, level with the main display's top.
PixelPoint besideOthers(const MutterLayout &layout, const std::string &connector)
{
    // For a primary monitor of 1920x1080 at (0, 0) and another 1280 wide at x 1920, the result is
    // (3200, 0). With nothing else in the layout it stays (0, 0).
    PixelPoint place{};
    bool first = true;
    for (const MutterLogicalMonitor &logical : layout.logicalMonitors) {
        const auto rect = layout.rect(logical);
        // A region that shows our display alone is about to move and must not push itself further
        // right; a mirror that includes it remains after it leaves, and counts.
        const bool onlyOurs = logical.connectors.size() == 1 && logical.connectors[0] == connector;
        if (!rect || onlyOurs) {
            continue;
        }
        // The first edge is taken as it is, since comparing it with the initial 0 would be wrong
        // for a layout that lies wholly at negative x.
        place.x = first ? rect->right() : std::max(place.x, rect->right());
        // The first region's top serves until the primary one is met, and stays if none is
        // primary.
        if (logical.primary || first) {
            place.y = rect->y;
        }
        first = false;
    }
    return place;
}

// Takes our display out of the logical monitor that holds it, or moves that monitor.
bool placeChange(const MutterLayout &layout,
                 std::vector<MutterLogicalMonitor> &arrangement,
                 const std::string &connector,
                 const LayoutChange &change,
                 const PointScale &scale)
{
    const auto holder = std::find_if(arrangement.begin(), arrangement.end(), [&](auto &logical) {
        return std::find(logical.connectors.begin(), logical.connectors.end(), connector)
            != logical.connectors.end();
    });
    // A display that no region shows cannot be placed, and this fails the whole set of changes.
    if (holder == arrangement.end()) {
        return false;
    }
    const bool mirrored = holder->connectors.size() > 1;
    // Without an origin the change only asks for the display to stand apart, which it already
    // does.
    if (!change.origin && !mirrored) {
        return true;
    }
    // Origins come in points and the arrangement counts pixels: (960, 0) at two pixels a point
    // becomes (1920, 0).
    const PixelPoint to =
        change.origin ? scale.toPixels(*change.origin) : besideOthers(layout, connector);
    if (!mirrored) {
        holder->x = to.x;
        holder->y = to.y;
        return true;
    }
    // Out of the mirror into a region of its own.
    MutterLogicalMonitor own = *holder;
    // The copy keeps the mirror's other settings. It gives up being primary, because the region
    // left behind keeps that role and a layout has one primary.
    own.x = to.x;
    own.y = to.y;
    own.primary = false;
    own.connectors = {connector};
    // Done before the push_back, which may reallocate the vector and leave `holder` dangling.
    std::erase(holder->connectors, connector);
    arrangement.push_back(own);
    return true;
}

// Asks the compositor for all the changes in one arrangement; only our displays move.
bool arrangeChanges(MutterDesktop &desktop, const std::vector<LayoutChange> &changes)
{
    const auto layout = desktop.layout();
    if (!layout) {
        return false;
    }
    // All regions are copied, not just ours, because the compositor takes the list as the complete
    // layout and would switch off a monitor that is left out.
    std::vector<MutterLogicalMonitor> arrangement = layout->logicalMonitors;
    for (const LayoutChange &change : changes) {
        const auto connector = desktop.connectorOf(change.display);
        if (!connector
            || !placeChange(*layout,
                            arrangement,
                            *connector,
                            change,
                            desktop.settings().pointScale)) {
            // Nothing has been sent yet, so one impossible change leaves the layout as it was.
            return false;
        }
    }
    if (const Refusable<> arranged = desktop.arrange(*layout, arrangement); !arranged) {
        qCInfo(lcDisplay, "the compositor refused the layout: %s", arranged.reason().c_str());
        return false;
    }
    return true;
}

using MutterConfiguration = CollectedConfiguration<MutterDesktop>;

// A PNP id of three capitals as EDID packs it; 0 for anything else.
std::uint32_t edidVendor(const std::string &vendor)
{
    if (vendor.size() != 3 || !std::all_of(vendor.begin(), vendor.end(), [](char c) {
            return c >= 'A' && c <= 'Z';
        })) {
        return 0;
    }
    // Each letter becomes five bits, counted from the character before 'A', so A is 1 and Z is 26.
    // "ABC" gives 1 << 10 | 2 << 5 | 3, which is 1091.
    return std::uint32_t(vendor[0] - '@') << 10 | std::uint32_t(vendor[1] - '@') << 5
        | std::uint32_t(vendor[2] - '@');
}

} // namespace

MutterDisplayServer::MutterDisplayServer()
    : MutterDisplayServer(Options{})
{}

// Opening may fail and leave m_desktop null. That is the normal state on other desktops, and the
// reason the methods below test it.
MutterDisplayServer::MutterDisplayServer(Options options)
    : m_desktop(MutterDesktop::open({options.pointScale, options.busAddress}))
{}

MutterDisplayServer::~MutterDisplayServer() = default;

bool MutterDisplayServer::virtualDisplaysSupported()
{
    return m_desktop != nullptr;
}

std::unique_ptr<VirtualDisplayHandle>
MutterDisplayServer::createVirtualDisplay(const VirtualDisplayDescriptor &descriptor,
                                          TerminationHandler onTerminated)
{
    // A zero maximum in either direction is refused before any session is made.
    if (!m_desktop || descriptor.maxPixelsWide == 0 || descriptor.maxPixelsHigh == 0) {
        return nullptr;
    }
    const Refusable<DisplayId> id = m_desktop->add(descriptor, std::move(onTerminated));
    if (!id) {
        qCWarning(lcDisplay, "the compositor refused a virtual monitor: %s", id.reason().c_str());
        return nullptr;
    }
    // The display has its sessions but no monitor yet; that appears with the first resize.
    return std::make_unique<MutterVirtualDisplay>(m_desktop, *id);
}

std::vector<DisplayId> MutterDisplayServer::onlineDisplays()
{
    std::vector<DisplayId> ids;
    const auto layout = m_desktop ? m_desktop->layout() : std::nullopt;
    if (!layout) {
        return ids;
    }
    m_desktop->noticeRemovals();
    for (const MutterLogicalMonitor &logical : layout->logicalMonitors) {
        for (const std::string &connector : logical.connectors) {
            // Monitors that mirror each other share a region but are listed separately, each with
            // its own id.
            ids.push_back(m_desktop->idOf(connector));
        }
    }
    return ids;
}

// Each step runs only if the one before gave something, and a miss ends in an empty rectangle,
// which contains no point. Mirrored displays get the same bounds, as these are the region's.
RectF MutterDisplayServer::bounds(DisplayId display)
{
    const auto connector = m_desktop ? m_desktop->connectorOf(display) : std::nullopt;
    const auto layout = connector ? m_desktop->layout() : std::nullopt;
    const MutterLogicalMonitor *logical = layout ? layout->logicalMonitorOf(*connector) : nullptr;
    const auto rect = logical ? layout->rect(*logical) : std::nullopt;
    if (!rect) {
        return {};
    }
    return m_desktop->settings().pointScale.toPoints(*rect);
}

bool MutterDisplayServer::isInMirrorSet(DisplayId display)
{
    const auto connector = m_desktop ? m_desktop->connectorOf(display) : std::nullopt;
    const auto layout = connector ? m_desktop->layout() : std::nullopt;
    const MutterLogicalMonitor *logical = layout ? layout->logicalMonitorOf(*connector) : nullptr;
    return logical && logical->connectors.size() > 1;
}

// The primary region's first monitor; ours are never the computer's own main screen.
DisplayId MutterDisplayServer::mainDisplay()
{
    const auto layout = m_desktop ? m_desktop->layout() : std::nullopt;
    if (!layout) {
        return 0;
    }
    std::optional<std::string> main;
    for (const MutterLogicalMonitor &logical : layout->logicalMonitors) {
        for (const std::string &connector : logical.connectors) {
            // Any monitor that is not ours serves as a fallback until the primary region offers
            // one. If that region shows only our displays, a monitor of another region stands in.
            if (!m_desktop->isOwnConnector(connector) && (!main || logical.primary)) {
                main = connector;
            }
        }
        if (main && logical.primary) {
            break;
        }
    }
    // Ids start at 1, so 0 says that no monitor but ours is shown.
    return main ? m_desktop->idOf(*main) : 0;
}

bool MutterDisplayServer::isBuiltin(DisplayId display)
{
    const auto connector = m_desktop ? m_desktop->connectorOf(display) : std::nullopt;
    const auto layout = connector ? m_desktop->layout() : std::nullopt;
    const MutterMonitor *monitor = layout ? layout->monitor(*connector) : nullptr;
    return monitor && monitor->builtin;
}

std::uint32_t MutterDisplayServer::vendorNumber(DisplayId display)
{
    if (!m_desktop) {
        return 0;
    }
    // Answered from the descriptor without asking the compositor, so it also works before our
    // monitor has appeared.
    if (const VirtualDisplayDescriptor *own = m_desktop->descriptor(display)) {
        return own->vendorId;
    }
    const auto connector = m_desktop->connectorOf(display);
    const auto layout = connector ? m_desktop->layout() : std::nullopt;
    const MutterMonitor *monitor = layout ? layout->monitor(*connector) : nullptr;
    return monitor ? edidVendor(monitor->vendor) : 0;
}

// Wayland names an output by its connector, and so does Qt.
std::string MutterDisplayServer::screenName(DisplayId display)
{
    const auto connector = m_desktop ? m_desktop->connectorOf(display) : std::nullopt;
    // Empty while the display has no connector, as before its first resize.
    return connector.value_or("");
}

std::unique_ptr<DisplayConfiguration> MutterDisplayServer::beginConfiguration()
{
    if (!m_desktop) {
        return nullptr;
    }
    return std::make_unique<MutterConfiguration>(m_desktop, arrangeChanges);
}

std::optional<PointF> MutterDisplayServer::pointerLocation()
{
    const auto place = m_desktop ? m_desktop->pointer() : std::nullopt;
    if (!place) {
        return std::nullopt;
    }
    const RectF rect = bounds(place->display);
    const PointScale &scale = m_desktop->settings().pointScale;
    // The place is in pixels within the display, and its origin is in points. At two pixels a
    // point, 200 pixels into a display that starts at x 960 is 1060.
    return PointF{rect.x + scale.toPoints(place->x), rect.y + scale.toPoints(place->y)};
}

bool MutterDisplayServer::pointerCanReach(PointF location)
{
    if (!m_desktop) {
        return false;
    }
    const auto ids = onlineDisplays();
    return std::any_of(ids.begin(), ids.end(), [&](DisplayId id) {
        // Motion is sent through a display's own session, so points on other monitors are out of
        // reach. The descriptor is tested first, which spares a layout query for monitors that are
        // not ours.
        return m_desktop->descriptor(id) && bounds(id).contains(location);
    });
}

void MutterDisplayServer::warpPointer(PointF location)
{
    if (!m_desktop) {
        return;
    }
    const PointScale &scale = m_desktop->settings().pointScale;
    for (const DisplayId id : onlineDisplays()) {
        const RectF rect = bounds(id);
        if (m_desktop->descriptor(id) && rect.contains(location)) {
            // The reverse of pointerLocation(): x 1060 on a display that starts at 960 is 100
            // points in, sent as 200 pixels at two a point. A location outside our displays
            // reaches no such call and is dropped silently.
            m_desktop->pointerMotion(id,
                                     scale.toPixels(location.x - rect.x),
                                     scale.toPixels(location.y - rect.y));
            return;
        }
    }
}
