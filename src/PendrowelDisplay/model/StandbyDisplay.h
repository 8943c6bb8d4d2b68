#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "TolvoDisplayKit/VirtualDisplay.h"

class DisplayServer;
class Scheduler;

// The small display held while the computer waits for the phone with the lid closed, so that a
// session started then has a display to extend: made on the first hold, then made extended and
// parked above the main display, and dropped when the window system takes it offline. Main
// thread only; the services must outlive it.
class StandbyDisplay
{
public:
    StandbyDisplay(DisplayServer &displays, Scheduler &main);
    ~StandbyDisplay();

    StandbyDisplay(const StandbyDisplay &) = delete;
    StandbyDisplay &operator=(const StandbyDisplay &) = delete;

    // Makes the display unless one is held; when the window system refuses, none is held and the
    // next hold tries again.
    void hold();
    void drop();

    // Null when none is held.
    const VirtualDisplay *display() const { return m_display.get(); }

private:
    // `made` tells the display held now from an earlier one at the same address.
    void removed(int made);
    QCoro::Task<> settle(int made);

    DisplayServer &m_displays;
    Scheduler &m_main;
    std::unique_ptr<VirtualDisplay> m_display;
    int m_made = 0; // displays made so far
    // Its tasks and the display's removal end without a trace once it is gone.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};
