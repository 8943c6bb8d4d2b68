/*
 * Answers questions about an X server's monitors and makes virtual displays there, nearly all
 * through one shared `X11Layout`. The layout exists only if the server could be opened and has
 * monitor support; while it is null, queries give empty, zero or false values and nothing can be
 * created. Callers speak in points and the server in pixels, so positions and sizes pass through
 * the layout's point scale. A display id is the monitor's name, which is an atom.
 */
#include "X11DisplayServer.h"

#include <algorithm>

#include "X11Layout.h"
#include "X11ScreenWatch.h"

namespace {

using X11VirtualDisplay = OwnVirtualDisplay<X11Layout>;
using X11Configuration = CollectedConfiguration<X11Layout>;

} // namespace

X11DisplayServer::X11DisplayServer()
    : X11DisplayServer(Options{})
{}

X11DisplayServer::X11DisplayServer(Options options)
{
    std::unique_ptr<X11Screen> screen = X11Screen::open(options.displayName);
    if (!screen || !screen->hasMonitors()) {
        // Not an error: `m_layout` stays null, and `virtualDisplaysSupported` tells the caller.
        return;
    }
    m_layout = std::make_shared<X11Layout>(
        X11Layout::Settings{options.pointScale, options.builtinConnectors},
        std::move(screen));
    m_watch =
        X11ScreenWatch::start(options.displayName, [layout = std::weak_ptr<X11Layout>(m_layout)] {
            // The watch holds the layout only weakly, so it does not keep it alive, and a change
            // noticed after the layout has gone is ignored.
            if (const auto strong = layout.lock()) {
                strong->noticeOutsideChange();
            }
        });
}

X11DisplayServer::~X11DisplayServer() = default;

bool X11DisplayServer::virtualDisplaysSupported()
{
    return m_layout != nullptr;
}

// Null without a server, for a mode with a zero side or too large for the server, or when the
// layout does not add the display. If 2000 points become 4000 pixels, a server limited to 3840
// refuses them before the layout is touched.
std::unique_ptr<VirtualDisplayHandle>
X11DisplayServer::createVirtualDisplay(const VirtualDisplayDescriptor &descriptor,
                                       TerminationHandler onTerminated)
{
    if (!m_layout) {
        return nullptr;
    }
    // The largest mode must fit the largest screen the server makes.
    const PixelSize largest = m_layout->screen().maxRootSize();
    const PointScale &scale = m_layout->settings().pointScale;
    if (descriptor.maxPointsWide() == 0 || descriptor.maxPointsHigh() == 0
        || scale.toPixels(descriptor.maxPointsWide()) > largest.width
        || scale.toPixels(descriptor.maxPointsHigh()) > largest.height) {
        return nullptr;
    }
    const auto id = m_layout->add(descriptor, std::move(onTerminated));
    if (!id) {
        return nullptr;
    }
    return std::make_unique<X11VirtualDisplay>(m_layout, *id);
}

std::vector<DisplayId> X11DisplayServer::onlineDisplays()
{
    std::vector<DisplayId> ids;
    if (m_layout) {
        for (const ScreenMonitor &monitor : m_layout->screen().monitors()) {
            ids.push_back(static_cast<DisplayId>(monitor.name));
        }
    }
    return ids;
}

RectF X11DisplayServer::bounds(DisplayId display)
{
    if (!m_layout) {
        return {};
    }
    // Kept in a local because the monitor found is read after the search; `screenName` only tests
    // for null and can search a temporary.
    const auto monitors = m_layout->screen().monitors();
    const ScreenMonitor *monitor = findMonitor(monitors, display);
    return monitor ? m_layout->settings().pointScale.toPoints(monitor->rect) : RectF{};
}

bool X11DisplayServer::isInMirrorSet(DisplayId display)
{
    return m_layout && isMirrored(m_layout->screen().monitors(), display);
}

DisplayId X11DisplayServer::mainDisplay()
{
    if (!m_layout) {
        return 0;
    }
    const auto monitors = m_layout->screen().monitors();
    const ScreenMonitor *main = mainMonitor(monitors);
    return main ? static_cast<DisplayId>(main->name) : 0;
}

// True when one of the monitor's outputs has a name starting with a configured prefix: "eDP"
// matches "eDP-1".
bool X11DisplayServer::isBuiltin(DisplayId display)
{
    if (!m_layout) {
        return false;
    }
    const auto monitors = m_layout->screen().monitors();
    const ScreenMonitor *monitor = findMonitor(monitors, display);
    if (!monitor) {
        return false;
    }
    const auto &connectors = m_layout->settings().builtinConnectors;
    return std::any_of(monitor->outputs.begin(), monitor->outputs.end(), [&](XId output) {
        const std::string name = m_layout->screen().outputName(output);
        return std::any_of(connectors.begin(),
                           connectors.end(),
                           [&](const std::string &connectorPrefix) {
                               // Each name starts with the empty string, so an empty prefix would
                               // make every display with an output built in.
                               return !connectorPrefix.empty() && name.starts_with(connectorPrefix);
                           });
    });
}

std::uint32_t X11DisplayServer::vendorNumber(DisplayId display)
{
    if (!m_layout) {
        return 0;
    }
    // Our own displays answer from their descriptor; for others the first output with a vendor
    // number other than 0 decides.
    if (const VirtualDisplayDescriptor *own = m_layout->descriptor(display)) {
        return own->vendorId;
    }
    const auto monitors = m_layout->screen().monitors();
    const ScreenMonitor *monitor = findMonitor(monitors, display);
    for (const XId output : monitor ? monitor->outputs : std::vector<XId>{}) {
        if (const std::uint32_t vendor = m_layout->screen().edidVendor(output)) {
            return vendor;
        }
    }
    return 0;
}

std::string X11DisplayServer::screenName(DisplayId display)
{
    // Atoms that name no monitor have a text too, so the id must first be found among the current
    // monitors.
    if (!m_layout || !findMonitor(m_layout->screen().monitors(), display)) {
        return {};
    }
    return m_layout->screen().atomName(display);
}

std::unique_ptr<DisplayConfiguration> X11DisplayServer::beginConfiguration()
{
    if (!m_layout) {
        return nullptr;
    }
    // Nothing changes yet: the configuration is given a function that hands a whole list of
    // changes to the layout in one commit.
    return std::make_unique<X11Configuration>(
        m_layout,
        [](X11Layout &layout, const std::vector<LayoutChange> &changes) {
            return layout.commit(changes);
        });
}

std::optional<std::uint64_t> X11DisplayServer::layoutGeneration()
{
    if (!m_layout) {
        return 0; // without a server nothing ever changes
    }
    // Without the watch, changes by other clients go unheard.
    return m_watch ? std::optional(m_layout->generation()) : std::nullopt;
}

std::optional<PointF> X11DisplayServer::pointerLocation()
{
    if (!m_layout) {
        return std::nullopt;
    }
    const auto pixel = m_layout->screen().pointer();
    return pixel ? std::optional(m_layout->settings().pointScale.toPoints(*pixel)) : std::nullopt;
}

// Tests the CRTCs' rectangles, not the area around them all. With 1920x1080 at the origin and
// 1280x720 to its right, pixel (2000, 900) lies in neither, as the second ends at row 719.
bool X11DisplayServer::pointerCanReach(PointF location)
{
    if (!m_layout) {
        return false;
    }
    const DisplayId everyDisplay = 0; // the CRTCs belong to no one display
    const auto &area = m_pointerArea.get(*this, everyDisplay, [this] {
        std::vector<PixelRect> crtcs;
        for (const ScreenCrtc &crtc : m_layout->screen().crtcs()) {
            crtcs.push_back(crtc.rect);
        }
        return crtcs;
    });
    // The rectangles are in pixels, so the location is converted before the test.
    const PixelPoint pixel = m_layout->settings().pointScale.toPixels(location);
    return std::any_of(area.begin(), area.end(), [pixel](const PixelRect &rect) {
        return rect.contains(pixel);
    });
}

void X11DisplayServer::warpPointer(PointF location)
{
    if (m_layout) {
        m_layout->screen().warpPointer(m_layout->settings().pointScale.toPixels(location));
    }
}
