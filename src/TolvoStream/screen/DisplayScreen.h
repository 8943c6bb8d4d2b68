#pragma once

#include <QRect>

#include "platform/display/DisplayServer.h"

class QScreen;
class VirtualDisplay;

// The toolkit's screen of an extra display. Built into the TolvoStreamScreen library, the only
// part of the session that needs Qt Gui.
namespace displayScreen {

// The toolkit's screen that shows the display, or null while it has none.
QScreen *find(const VirtualDisplay &display, DisplayServer &displays);

// Where `screen`, the display's screen, lies now in the toolkit's coordinates. On X the toolkit
// is not told when a monitor without an output changes size, and keeps the screen's old
// rectangle; the window system's layout is the truth, scaled as the toolkit scales the main
// display.
QRect frame(QScreen &screen, DisplayId display, DisplayServer &displays);

} // namespace displayScreen
