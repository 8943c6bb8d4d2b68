/*
 * Tests for a usable window system by connecting and hanging up at once, and words the failure.
 * Wayland is tried first, and X only when that does not answer; a variable that is empty counts as
 * unset.
 */
#include "WindowSystem.h"

#include <cstdlib>

#include <wayland-client-core.h>

#include "core/LogText.h"

#include <X11/Xlib.h>

namespace {

std::string environment(const char *name)
{
    // Null for an unset variable, from which no std::string may be built.
    const char *value = std::getenv(name);
    return value ? value : "";
}

bool waylandAnswers(const std::string &name)
{
    // The client library finds a relative name in the runtime folder, and says so on the error
    // output when there is none.
    if (!name.starts_with('/') && environment("XDG_RUNTIME_DIR").empty()) {
        return false;
    }
    // Given null, the library reads WAYLAND_DISPLAY itself; `name` only serves the check above.
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        return false;
    }
    wl_display_disconnect(display);
    return true;
}

bool xAnswers()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    XCloseDisplay(display);
    return true;
}

} // namespace

std::optional<std::string> missingWindowSystem()
{
    const std::string wayland = environment("WAYLAND_DISPLAY");
    const std::string x = environment("DISPLAY");
    if ((!wayland.empty() && waylandAnswers(wayland)) || (!x.empty() && xAnswers())) {
        return std::nullopt;
    }
    const std::string needs = "Pendrowel Display needs a desktop session (GNOME or X11): ";
    if (wayland.empty() && x.empty()) {
        return needs + "neither WAYLAND_DISPLAY nor DISPLAY is set here.";
    }
    // With both set this becomes, for example, "WAYLAND_DISPLAY=wayland-0 or DISPLAY=:0".
    std::string tried;
    for (const auto &[name, value] :
         {std::pair{"WAYLAND_DISPLAY", wayland}, std::pair{"DISPLAY", x}}) {
        if (!value.empty()) {
            tried += (tried.empty() ? "" : " or ") + std::string(name) + "=" + oneLine(value);
        }
    }
    return needs + "no window system answers at " + tried + ".";
}
