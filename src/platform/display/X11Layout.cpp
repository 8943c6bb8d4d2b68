/*
 * Keeps a registry of our monitors and brings the X server in line with it. add() creates an entry
 * without showing it; resize() and commit() write wanted rectangles into the entries, and sync()
 * then sizes the screen and sets the monitors that differ. When sync() fails, both put the saved
 * placements back and sync again. Handlers of vanished displays are collected first and called
 * last, when registry and screen are settled, since a handler may call back into this object.
 */
#include "X11Layout.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

#include <unistd.h>

#include "DisplayLog.h"
#include "OwnMonitorName.h"
#include "X11StaleMonitors.h"

X11Layout::X11Layout(Settings settings, std::unique_ptr<X11Screen> screen)
    : m_settings(std::move(settings))
    , m_screen(std::move(screen))
{
    const std::vector<ScreenMonitor> stale = removeStaleMonitors(*m_screen);
    m_othersRoot = m_screen->rootSize();
    // The size just read, not the one undoStaleLayout() returns: sync() takes a screen that
    // differs from m_leftRoot as sized by another client and would overwrite m_othersRoot with it.
    m_leftRoot = m_othersRoot;
    if (!stale.empty()) {
        m_othersRoot = undoStaleLayout(*m_screen, stale, m_othersRoot);
        sync();
    }
}

X11Layout::~X11Layout()
{
    for (const auto &[id, own] : m_own) {
        if (own.onServer) {
            m_screen->deleteMonitor(id);
        }
    }
    // With the registry empty, sync() has no display of ours to make room for and no handler to
    // call.
    m_own.clear();
    sync();
}

// Nothing shows until resize() gives the entry a placement. The atom of the monitor's name serves
// as the id, so ids compare directly with the names the server lists.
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
    // Comes before the lookup, because a handler called here may remove entries.
    noticeRemovals();
    const auto found = m_own.find(display);
    if (found == m_own.end() || found->second.gone) {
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
        PixelPoint to{placed.x, placed.y};
        if (change.origin) {
            to = m_settings.pointScale.toPixels(*change.origin);
        } else if (isMirrored(monitors, change.display)) {
            // A change without an origin moves a mirroring display off the one it covers; a
            // display that mirrors nothing keeps its place.
            to = besideOthers(change.display, monitors);
        }
        // Nothing shows above or left of the screen's origin unless everything else moves, and
        // that belongs to others.
        if (to.x < 0 || to.y < 0) {
            to = besideOthers(change.display, monitors);
        }
        placed.x = to.x;
        placed.y = to.y;
    }
    if (sync()) {
        return true;
    }
    restore(saved);
    sync();
    return false;
}

// The handler is dropped with the entry, uncalled: it reports removals that did not come through
// here.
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

void X11Layout::noticeOutsideChange()
{
    // Moves even when none of ours vanished, as the others' monitors or CRTCs may have changed.
    ++m_generation;
    noticeRemovals();
}

void X11Layout::noticeRemovals()
{
    // Clears onServer for what it returns, so the sync() below does not report the same displays
    // again.
    const Handlers vanished = takeVanished(m_screen->monitors());
    if (vanished.empty()) {
        return;
    }
    sync(); // the screen gives their space back
    for (const auto &handler : vanished) {
        if (handler) {
            handler();
        }
    }
}

X11Layout::Handlers X11Layout::takeVanished(const std::vector<ScreenMonitor> &monitors)
{
    Handlers handlers;
    for (auto &[id, own] : m_own) {
        // A display not yet shown is missing from the list too; onServer keeps it from being taken
        // for a removed one.
        if (own.onServer && !findMonitor(monitors, id)) {
            qCInfo(lcDisplay, "%s was removed by another program", own.name.c_str());
            handlers.push_back(markGone(own));
        }
    }
    return handlers;
}

DisplayServer::TerminationHandler X11Layout::markGone(Own &own)
{
    own.onServer = false;
    own.placed.reset();
    own.gone = true;
    // Leaves the stored handler empty, so it is handed out once at most.
    return std::exchange(own.onTerminated, {});
}

PixelPoint X11Layout::besideOthers(DisplayId display,
                                   const std::vector<ScreenMonitor> &monitors) const
{
    std::vector<ScreenMonitor> others;
    // Without this filter a display would be pushed past its own right edge.
    std::copy_if(monitors.begin(),
                 monitors.end(),
                 std::back_inserter(others),
                 [display](const ScreenMonitor &monitor) { return monitor.name != display; });
    const ScreenMonitor *main = mainMonitor(others);
    if (!main) {
        return {};
    }
    int right = 0;
    for (const ScreenMonitor &monitor : others) {
        right = std::max(right, monitor.rect.right());
    }
    // With others spanning x 0 to 1920 and 1920 to 3840, x is 3840. A main monitor at a negative y
    // gives y = 0.
    return {right, std::max(main->rect.y, 0)};
}

X11Layout::Placements X11Layout::placements() const
{
    Placements placements;
    for (const auto &[id, own] : m_own) {
        placements[id] = own.placed;
    }
    return placements;
}

// Goes by id because handlers run by the failed sync() may have removed entries since the
// placements were saved.
void X11Layout::restore(const Placements &placements)
{
    for (const auto &[id, placed] : placements) {
        if (const auto found = m_own.find(id); found != m_own.end() && !found->second.gone) {
            found->second.placed = placed;
        }
    }
}

// Grows the screen, sets the monitors, then shrinks it. With others on 1920 × 1080 and ours of
// 2000 × 1200 at (1920, 0), 3920 × 1200 is required; once ours is removed, the requirement falls
// back to 1920 × 1080 and the last step shrinks the screen.
bool X11Layout::sync()
{
    const std::vector<ScreenMonitor> monitors = m_screen->monitors();
    Handlers gone = takeVanished(monitors);

    const PixelSize root = m_screen->rootSize();
    if (root != m_leftRoot) {
        m_othersRoot = root; // another client sized the screen since
    }
    PixelSize required = m_othersRoot;
    // The server refuses a screen size that does not hold its active CRTCs.
    for (const ScreenCrtc &crtc : m_screen->crtcs()) {
        stretch(required, crtc.rect);
    }
    for (const ScreenMonitor &monitor : monitors) {
        // Ours count by their wanted rectangles below; those on the server may be outdated.
        if (!m_own.contains(static_cast<DisplayId>(monitor.name))) {
            stretch(required, monitor.rect);
        }
    }
    for (const auto &[id, own] : m_own) {
        if (own.placed) {
            stretch(required, *own.placed);
        }
    }
    const PixelSize largest = m_screen->maxRootSize();
    bool done = required.width <= largest.width && required.height <= largest.height;
    if (done) {
        const X11Screen::Grab grab(*m_screen);
        const PixelSize grown{std::max(root.width, required.width),
                              std::max(root.height, required.height)};
        done = grown == root || m_screen->setRootSize(grown);
        for (auto &[id, own] : m_own) {
            if (!own.placed) {
                continue;
            }
            const ScreenMonitor wanted{
                .name = id,
                .rect = *own.placed,
                .widthMm = static_cast<int>(std::lround(own.descriptor.widthMm)),
                .heightMm = static_cast<int>(std::lround(own.descriptor.heightMm))};
            const ScreenMonitor *present = findMonitor(monitors, id);
            if (present && present->rect == wanted.rect && present->widthMm == wanted.widthMm
                && present->heightMm == wanted.heightMm) {
                continue;
            }
            // A monitor's name cannot be set again while it is there.
            if (present) {
                m_screen->deleteMonitor(id);
            }
            own.onServer = m_screen->setMonitor(wanted);
            // The old monitor was deleted above, so a refusal here loses the display. One that was
            // not present before just makes sync() fail and can be tried again.
            if (present && !own.onServer) {
                qCWarning(lcDisplay, "%s is lost: the X server refused it again", own.name.c_str());
                gone.push_back(markGone(own));
            }
            done = own.onServer && done;
        }
        // Shrinking waits until the monitors are in place; after a failure the larger screen stays
        // until a later sync().
        if (done && required != grown) {
            done = m_screen->setRootSize(required);
        }
    }
    // Read back, because a refused request leaves another size than the required one.
    m_leftRoot = m_screen->rootSize();
    ++m_generation;
    for (const auto &handler : gone) {
        if (handler) {
            handler();
        }
    }
    return done;
}
