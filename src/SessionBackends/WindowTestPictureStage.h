#pragma once

#include "TolvoStream/session/TestPictureStage.h"

class Clock;
class DisplayServer;
class Scheduler;

// The test picture in a window of this toolkit over the screen of the extra display: the stage a
// session on this desktop shows its picture on.
class WindowTestPictureStage final : public TestPictureStage
{
public:
    WindowTestPictureStage(Scheduler &main, const Clock &clock, DisplayServer &displays);

    std::unique_ptr<Shown> show(const VirtualDisplay &display, ClickLog onClick) override;

private:
    Scheduler &m_main;
    const Clock &m_clock;
    DisplayServer &m_displays;
};
