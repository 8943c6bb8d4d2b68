#include "X11StaleMonitors.h"

#include <algorithm>
#include <iterator>
#include <set>

#include <unistd.h>

#include "DisplayLog.h"
#include "OwnMonitorName.h"

namespace {

// The CRTCs that no monitor set by a client claims: an earlier build moved these, and the
// monitors clients set, to make room above the others.
std::vector<ScreenCrtc> unclaimedCrtcs(const std::vector<ScreenCrtc> &crtcs,
                                       const std::vector<ScreenMonitor> &monitors)
{
    std::set<XId> claimed;
    for (const ScreenMonitor &monitor : monitors) {
        if (!monitor.automatic) {
            claimed.insert(monitor.outputs.begin(), monitor.outputs.end());
        }
    }
    std::vector<ScreenCrtc> unclaimed;
    std::copy_if(crtcs.begin(),
                 crtcs.end(),
                 std::back_inserter(unclaimed),
                 [&](const ScreenCrtc &crtc) {
                     return std::none_of(crtc.outputs.begin(), crtc.outputs.end(), [&](XId output) {
                         return claimed.contains(output);
                     });
                 });
    return unclaimed;
}

// An earlier build showed a display above or left of the others by moving everything else down
// or right, by as much as the display needed. A run that crashed while its display was there
// left the display's monitor at the edge (0 on that axis) and everything else away from it.
// Returns the shift undone, by which that build grew the screen.
PixelPoint undoStaleShift(X11Screen &screen, const std::vector<ScreenMonitor> &stale)
{
    const std::vector<ScreenMonitor> monitors = screen.monitors();
    const std::vector<ScreenCrtc> crtcs = unclaimedCrtcs(screen.crtcs(), monitors);
    std::vector<PixelRect> moved;
    for (const ScreenCrtc &crtc : crtcs) {
        moved.push_back(crtc.rect);
    }
    for (const ScreenMonitor &monitor : monitors) {
        if (!monitor.automatic) {
            moved.push_back(monitor.rect);
        }
    }
    if (moved.empty()) {
        return {};
    }
    PixelPoint nearest{moved.front().x, moved.front().y};
    for (const PixelRect &rect : moved) {
        nearest.x = std::min(nearest.x, rect.x);
        nearest.y = std::min(nearest.y, rect.y);
    }
    const bool staleAtLeft = std::any_of(stale.begin(), stale.end(), [](const auto &monitor) {
        return monitor.rect.x == 0;
    });
    const bool staleAtTop = std::any_of(stale.begin(), stale.end(), [](const auto &monitor) {
        return monitor.rect.y == 0;
    });
    const PixelPoint shift{staleAtLeft ? std::max(nearest.x, 0) : 0,
                           staleAtTop ? std::max(nearest.y, 0) : 0};
    if (shift.x == 0 && shift.y == 0) {
        return {};
    }
    qCInfo(lcDisplay,
           "moving the screens back by %d, %d: a run that ended left them so",
           shift.x,
           shift.y);
    const PixelPoint back{-shift.x, -shift.y};
    const X11Screen::Grab grab(screen);
    for (const ScreenCrtc &crtc : crtcs) {
        const PixelRect to = crtc.rect.movedBy(back);
        screen.moveCrtc(crtc, {to.x, to.y});
    }
    for (const ScreenMonitor &monitor : monitors) {
        if (!monitor.automatic) {
            ScreenMonitor restored = monitor;
            restored.rect = monitor.rect.movedBy(back);
            screen.deleteMonitor(monitor.name);
            screen.setMonitor(restored);
        }
    }
    if (const auto pointer = screen.pointer()) {
        screen.warpPointer({std::max(pointer->x - shift.x, 0), std::max(pointer->y - shift.y, 0)});
    }
    return shift;
}

// The space that only the stale monitors reached is the screen's no more.
PixelSize
giveBackStaleSpace(X11Screen &screen, const std::vector<ScreenMonitor> &stale, PixelSize othersRoot)
{
    PixelSize staleEnd;
    for (const ScreenMonitor &monitor : stale) {
        stretch(staleEnd, monitor.rect);
    }
    PixelSize othersEnd;
    for (const ScreenCrtc &crtc : screen.crtcs()) {
        stretch(othersEnd, crtc.rect);
    }
    for (const ScreenMonitor &monitor : screen.monitors()) {
        stretch(othersEnd, monitor.rect);
    }
    if (staleEnd.width >= othersRoot.width) {
        othersRoot.width = othersEnd.width;
    }
    if (staleEnd.height >= othersRoot.height) {
        othersRoot.height = othersEnd.height;
    }
    return othersRoot;
}

} // namespace

std::vector<ScreenMonitor> removeStaleMonitors(X11Screen &screen)
{
    std::vector<ScreenMonitor> stale;
    for (const ScreenMonitor &monitor : screen.monitors()) {
        const std::string name = screen.atomName(monitor.name);
        const auto own = OwnMonitorName::parse(name);
        // Our own process id: another backend of this process may own it.
        if (own && own->pid != getpid() && !processIsAlive(own->pid)) {
            qCInfo(lcDisplay, "removing %s, left by a run that ended", name.c_str());
            screen.deleteMonitor(monitor.name);
            stale.push_back(monitor);
        }
    }
    return stale;
}

PixelSize
undoStaleLayout(X11Screen &screen, const std::vector<ScreenMonitor> &stale, PixelSize othersRoot)
{
    const PixelPoint shift = undoStaleShift(screen, stale);
    othersRoot.width -= shift.x;
    othersRoot.height -= shift.y;
    return giveBackStaleSpace(screen, stale, othersRoot);
}
