#pragma once

#include <optional>
#include <string>

// Why no window system answers in this login session, as one line for the owner; none when a
// Wayland compositor answers at WAYLAND_DISPLAY or an X server at DISPLAY. The toolkit aborts
// without one, so the program asks first.
std::optional<std::string> missingWindowSystem();
