#pragma once

#include <string>

// The window systems whose display, capture and pointer services this program has.
enum class DesktopKind {
    mutter, // GNOME's compositor in a Wayland session, through its D-Bus interfaces
    x11,
    none, // neither: no extra display can be made
};

// What the program finds of the user's desktop when it starts.
struct DesktopFindings
{
    std::string waylandDisplay{}; // $WAYLAND_DISPLAY
    std::string sessionType{}; // $XDG_SESSION_TYPE
    std::string x11Display{}; // $DISPLAY
    bool screenCastOnBus = false; // org.gnome.Mutter.ScreenCast on the session bus
    bool remoteDesktopOnBus = false; // org.gnome.Mutter.RemoteDesktop on the session bus

    bool isWaylandSession() const;
};

// The backends to use. A Wayland session is served through its compositor or not at all: an X
// server there is Xwayland, whose monitors the compositor never shows.
DesktopKind chooseDesktop(const DesktopFindings &found);

// The log line of the choice: what was chosen, or what was looked for and what was found.
std::string describeChoice(DesktopKind kind, const DesktopFindings &found);
