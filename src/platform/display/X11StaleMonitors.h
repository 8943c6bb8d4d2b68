#pragma once

#include <vector>

#include "X11Screen.h"

// What runs of this program that ended without cleaning up (a crash, a kill) left on the X screen:
// their monitors, and what an earlier build did to make room for them.

// Removes the monitors of ended runs and returns them.
std::vector<ScreenMonitor> removeStaleMonitors(X11Screen &screen);

// Undoes what the removed monitors did to the layout: the others moved away from them, and the
// screen grown for them. `othersRoot` is the size the other clients gave the screen as it stands;
// returns that size without the part the stale monitors accounted for.
PixelSize
undoStaleLayout(X11Screen &screen, const std::vector<ScreenMonitor> &stale, PixelSize othersRoot);
