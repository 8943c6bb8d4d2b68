#pragma once

#include <QIcon>
#include <QString>

// The tray icon: a ring open on its right with a bar through the gap, 22 × 18 points, filled when
// a session is live and outlined otherwise. Drawn white at whatever size and scale is asked, since
// Linux trays do not tint template images. Its description is the tray's tooltip.
struct MenuBarImage
{
    QIcon image;
    QString description;
};

MenuBarImage menuBarImage(bool live);
