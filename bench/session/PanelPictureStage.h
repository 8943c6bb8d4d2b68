#pragma once

#include <QString>

#include "TolvoStream/session/TestPictureStage.h"

class DisplayServer;

// The session's test picture drawn by the picture panel, a process of its own, over the extra
// display's screen, as the baseline's picture is drawn: the drawing then weighs on neither
// sender's CPU figure. Clicks on it are not reported.
class PanelPictureStage final : public TestPictureStage
{
public:
    PanelPictureStage(QString panelPath, DisplayServer &displays);

    std::unique_ptr<Shown> show(const VirtualDisplay &display, ClickLog onClick) override;

private:
    QString m_panelPath;
    DisplayServer &m_displays;
};
