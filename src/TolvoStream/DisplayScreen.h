#pragma once

class DisplayServer;
class QScreen;
class VirtualDisplay;

// The toolkit's screen of an extra display. Built into the TolvoStreamScreen library, the only
// part of the session that needs Qt Gui.
namespace displayScreen {

// The toolkit's screen that shows the display, or null while it has none.
QScreen *find(const VirtualDisplay &display, DisplayServer &displays);

} // namespace displayScreen
