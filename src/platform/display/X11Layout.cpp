#include "X11Layout.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>

#include <unistd.h>

#include "DisplayLog.h"
#include "OwnMonitorName.h"

namespace {

PixelPoint operator-(PixelPoint a, PixelPoint b)
{
    return {a.x - b.x, a.y - b.y};
}

PixelPoint operator+(PixelPoint a, PixelPoint b)
{
    return {a.x + b.x, a.y + b.y};
}

bool isZero(PixelPoint point)
{
    return point.x == 0 && point.y == 0;
}

int toPixel(double points, int scale)
{
    return static_cast<int>(std::lround(points * scale));
}

// Grows `size` to reach the rectangle's right and bottom edges.
void stretch(PixelSize &size, PixelRect rect)
{
    size.width = std::max(size.width, rect.right());
    size.height = std::max(size.height, rect.bottom());
}

// A CRTC claimed by a monitor a client set keeps its place: only that monitor moves. (Xvfb's one
// CRTC spans the whole framebuffer so that the pointer may go anywhere; it cannot move.)
std::vector<bool> movableCrtcs(const std::vector<ScreenCrtc> &crtcs,
                               const std::vector<ScreenMonitor> &monitors)
{
    std::set<XId> claimed;
    for (const ScreenMonitor &monitor : monitors) {
        if (!monitor.automatic) {
            claimed.insert(monitor.outputs.begin(), monitor.outputs.end());
        }
    }
    std::vector<bool> movable;
    for (const ScreenCrtc &crtc : crtcs) {
        movable.push_back(std::none_of(crtc.outputs.begin(), crtc.outputs.end(), [&](XId output) {
            return claimed.contains(output);
        }));
    }
    return movable;
}

} // namespace

X11Layout::X11Layout(Settings settings, std::unique_ptr<X11Screen> screen)
    : m_settings(std::move(settings))
    , m_screen(std::move(screen))
{
    removeStale();
    m_naturalRoot = m_screen->rootSize();
}

X11Layout::~X11Layout()
{
    for (const auto &[id, own] : m_own) {
        if (own.onServer) {
            m_screen->deleteMonitor(id);
        }
    }
    m_own.clear();
    sync();
}

RectF X11Layout::toPoints(PixelRect rect) const
{
    const PointF origin = toPoints(PixelPoint{rect.x, rect.y});
    const double scale = m_settings.pointScale;
    return {origin.x, origin.y, rect.width / scale, rect.height / scale};
}

PointF X11Layout::toPoints(PixelPoint point) const
{
    const double scale = m_settings.pointScale;
    return {(point.x - m_shift.x) / scale, (point.y - m_shift.y) / scale};
}

PixelPoint X11Layout::toPixels(PointF point) const
{
    return PixelPoint{toPixel(point.x, m_settings.pointScale),
                      toPixel(point.y, m_settings.pointScale)}
    + m_shift;
}

std::optional<DisplayId> X11Layout::add(const VirtualDisplayDescriptor &descriptor,
                                        DisplayServer::TerminationHandler onTerminated)
{
    // Numbered across the process: a name that comes back would meet a toolkit's stale screen.
    static std::atomic<std::uint32_t> lastNumber = 0;
    const std::string name = OwnMonitorName{getpid(), ++lastNumber}.text();
    const XId atom = m_screen->atom(name);
    if (atom == 0) {
        return std::nullopt;
    }
    const auto id = static_cast<DisplayId>(atom);
    m_own[id] =
        Own{.name = name, .descriptor = descriptor, .onTerminated = std::move(onTerminated)};
    return id;
}

const VirtualDisplayDescriptor *X11Layout::descriptor(DisplayId display) const
{
    const auto found = m_own.find(display);
    return found == m_own.end() ? nullptr : &found->second.descriptor;
}

bool X11Layout::resize(DisplayId display, PixelSize size)
{
    noticeRemovals();
    const auto found = m_own.find(display);
    if (found == m_own.end() || found->second.removedByOthers) {
        return false;
    }
    const Placements saved = placements();
    std::optional<PixelRect> &placed = found->second.placed;
    const PixelPoint origin =
        placed ? PixelPoint{placed->x, placed->y} : besideOthers(display, m_screen->monitors());
    placed = PixelRect{origin.x, origin.y, size.width, size.height};
    if (sync()) {
        return true;
    }
    restore(saved);
    sync();
    return false;
}

bool X11Layout::commit(const std::vector<LayoutChange> &changes)
{
    noticeRemovals();
    const Placements saved = placements();
    const std::vector<ScreenMonitor> monitors = m_screen->monitors();
    for (const LayoutChange &change : changes) {
        const auto found = m_own.find(change.display);
        if (found == m_own.end() || !found->second.placed) {
            continue;
        }
        PixelRect &placed = *found->second.placed;
        if (change.origin) {
            placed.x = toPixel(change.origin->x, m_settings.pointScale);
            placed.y = toPixel(change.origin->y, m_settings.pointScale);
        } else if (isMirrored(monitors, change.display)) {
            const PixelPoint free = besideOthers(change.display, monitors);
            placed.x = free.x;
            placed.y = free.y;
        }
    }
    if (sync()) {
        return true;
    }
    restore(saved);
    sync();
    return false;
}

void X11Layout::remove(DisplayId display)
{
    const auto found = m_own.find(display);
    if (found == m_own.end()) {
        return;
    }
    if (found->second.onServer) {
        m_screen->deleteMonitor(display);
    }
    m_own.erase(found);
    sync();
}

void X11Layout::noticeRemovals()
{
    const std::vector<DisplayServer::TerminationHandler> vanished =
        takeVanished(m_screen->monitors());
    if (vanished.empty()) {
        return;
    }
    sync(); // the layout shift of a parked display goes with it
    for (const auto &handler : vanished) {
        if (handler) {
            handler();
        }
    }
}

void X11Layout::removeStale()
{
    for (const ScreenMonitor &monitor : m_screen->monitors()) {
        const std::string name = m_screen->atomName(monitor.name);
        const auto own = OwnMonitorName::parse(name);
        // Our own process id: another backend of this process may own it.
        if (own && own->pid != getpid() && !processIsAlive(own->pid)) {
            qCInfo(lcDisplay, "removing %s, left by a run that ended", name.c_str());
            m_screen->deleteMonitor(monitor.name);
        }
    }
}

std::vector<DisplayServer::TerminationHandler>
X11Layout::takeVanished(const std::vector<ScreenMonitor> &monitors)
{
    std::vector<DisplayServer::TerminationHandler> handlers;
    for (auto &[id, own] : m_own) {
        if (own.onServer && !findMonitor(monitors, id)) {
            qCInfo(lcDisplay, "%s was removed by another program", own.name.c_str());
            own.onServer = false;
            own.placed.reset();
            own.removedByOthers = true;
            handlers.push_back(std::exchange(own.onTerminated, {}));
        }
    }
    return handlers;
}

PixelPoint X11Layout::besideOthers(DisplayId display,
                                   const std::vector<ScreenMonitor> &monitors) const
{
    std::optional<PixelPoint> free;
    const ScreenMonitor *main = nullptr;
    for (const ScreenMonitor &monitor : monitors) {
        if (monitor.name == display) {
            continue;
        }
        if (!main || (monitor.primary && !main->primary)) {
            main = &monitor;
        }
        free = PixelPoint{std::max(free ? free->x : 0, monitor.rect.right()), 0};
    }
    if (!free) {
        return {};
    }
    return PixelPoint{free->x, main->rect.y} - m_shift;
}

X11Layout::Placements X11Layout::placements() const
{
    Placements placements;
    for (const auto &[id, own] : m_own) {
        placements[id] = own.placed;
    }
    return placements;
}

void X11Layout::restore(const Placements &placements)
{
    for (const auto &[id, placed] : placements) {
        if (const auto found = m_own.find(id); found != m_own.end()) {
            found->second.placed = placed;
        }
    }
}

bool X11Layout::sync()
{
    const std::vector<ScreenMonitor> monitors = m_screen->monitors();
    const std::vector<DisplayServer::TerminationHandler> vanished = takeVanished(monitors);

    PixelPoint shift;
    for (const auto &[id, own] : m_own) {
        if (own.placed) {
            shift.x = std::max(shift.x, -own.placed->x);
            shift.y = std::max(shift.y, -own.placed->y);
        }
    }
    const PixelPoint delta = shift - m_shift;
    const std::vector<ScreenCrtc> crtcs = m_screen->crtcs();
    const std::vector<bool> movable = movableCrtcs(crtcs, monitors);

    PixelSize required = m_naturalRoot;
    for (std::size_t i = 0; i < crtcs.size(); ++i) {
        stretch(required, movable[i] ? crtcs[i].rect.movedBy(delta) : crtcs[i].rect);
    }
    for (const ScreenMonitor &monitor : monitors) {
        if (!m_own.contains(static_cast<DisplayId>(monitor.name))) {
            stretch(required, monitor.rect.movedBy(delta));
        }
    }
    for (const auto &[id, own] : m_own) {
        if (own.placed) {
            stretch(required, own.placed->movedBy(shift));
        }
    }
    const PixelSize largest = m_screen->maxRootSize();
    bool done = required.width <= largest.width && required.height <= largest.height;
    if (done) {
        const X11Screen::Grab grab(*m_screen);
        const PixelSize root = m_screen->rootSize();
        const PixelSize grown{std::max(root.width, required.width),
                              std::max(root.height, required.height)};
        done = grown == root || m_screen->setRootSize(grown);
        if (done && !isZero(delta)) {
            for (std::size_t i = 0; i < crtcs.size(); ++i) {
                const PixelRect to = crtcs[i].rect.movedBy(delta);
                done = (!movable[i] || m_screen->moveCrtc(crtcs[i], {to.x, to.y})) && done;
            }
            for (const ScreenMonitor &monitor : monitors) {
                if (monitor.automatic || m_own.contains(static_cast<DisplayId>(monitor.name))) {
                    continue;
                }
                ScreenMonitor moved = monitor;
                moved.rect = monitor.rect.movedBy(delta);
                done = m_screen->deleteMonitor(monitor.name) && m_screen->setMonitor(moved) && done;
            }
            // The pointer stays over the same place of the same display.
            if (const auto pointer = m_screen->pointer()) {
                m_screen->warpPointer(*pointer + delta);
            }
            m_shift = shift;
        }
        for (auto &[id, own] : m_own) {
            if (!own.placed) {
                continue;
            }
            const ScreenMonitor wanted{
                .name = id,
                .rect = own.placed->movedBy(shift),
                .widthMm = static_cast<int>(std::lround(own.descriptor.widthMm)),
                .heightMm = static_cast<int>(std::lround(own.descriptor.heightMm))};
            const ScreenMonitor *present = findMonitor(monitors, id);
            if (present && present->rect == wanted.rect && present->widthMm == wanted.widthMm
                && present->heightMm == wanted.heightMm) {
                continue;
            }
            if (present) {
                m_screen->deleteMonitor(id);
            }
            own.onServer = m_screen->setMonitor(wanted);
            done = own.onServer && done;
        }
        if (done && required != grown) {
            done = m_screen->setRootSize(required);
        }
    }
    for (const auto &handler : vanished) {
        if (handler) {
            handler();
        }
    }
    return done;
}
