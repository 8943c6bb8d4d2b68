/*
 * Turns the findings about a desktop into a backend kind and a log line, using nothing but the
 * arguments. describeChoice() does not choose again, so it needs the kind that chooseDesktop()
 * gave for the same findings.
 */
#include "DesktopChoice.h"

#include <string_view>

namespace {

// Environment values reach the log cut to this many characters.
constexpr std::size_t shownValueLength = 64;

std::string shown(std::string_view name, const std::string &value)
{
    if (value.empty()) {
        return std::string(name) + " unset";
    }
    // A value of exactly 64 is shown whole; one of 65 loses its last and gets the ellipsis.
    if (value.size() <= shownValueLength) {
        return std::string(name) + "=" + value;
    }
    return std::string(name) + "=" + value.substr(0, shownValueLength) + "\u2026";
}

const char *onBus(bool present)
{
    return present ? "present" : "absent";
}

} // namespace

bool DesktopFindings::isWaylandSession() const
{
    // Either sign is enough: a session type of "x11" with WAYLAND_DISPLAY set still counts as
    // Wayland.
    return sessionType == "wayland" || !waylandDisplay.empty();
}

DesktopKind chooseDesktop(const DesktopFindings &found)
{
    if (found.isWaylandSession()) {
        // Both names are needed. With ScreenCast but no RemoteDesktop the answer is none, even
        // when DISPLAY is set.
        return found.screenCastOnBus && found.remoteDesktopOnBus ? DesktopKind::mutter
                                                                 : DesktopKind::none;
    }
    return found.x11Display.empty() ? DesktopKind::none : DesktopKind::x11;
}

std::string describeChoice(DesktopKind kind, const DesktopFindings &found)
{
    switch (kind) {
    case DesktopKind::mutter:
        return "extra displays through GNOME's compositor ("
            + shown("WAYLAND_DISPLAY", found.waylandDisplay) + ")";
    case DesktopKind::x11:
        return "extra displays on the X server (" + shown("DISPLAY", found.x11Display) + ")";
    case DesktopKind::none:
        // The text for this kind follows the switch, so each path through the function returns a
        // string.
        break;
    }
    return "no virtual display support: looked for a Wayland session with "
           "org.gnome.Mutter.ScreenCast and org.gnome.Mutter.RemoteDesktop on the session bus, "
           "or else an X server; found "
        + shown("XDG_SESSION_TYPE", found.sessionType) + ", "
        + shown("WAYLAND_DISPLAY", found.waylandDisplay) + ", " + shown("DISPLAY", found.x11Display)
        + ", ScreenCast " + onBus(found.screenCastOnBus) + ", RemoteDesktop "
        + onBus(found.remoteDesktopOnBus);
}
