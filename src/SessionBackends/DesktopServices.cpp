/*
 * Looks at the session, chooses a window system, logs the choice and builds the matching services.
 * The steps run in that order, so the line is logged before a backend is constructed. For mutter
 * and x11 the capture and pointer services are built on the display server of the same bundle, so
 * the three belong together.
 */
#include "DesktopServices.h"

#include <cstdlib>

#include "SessionBackends/UnsupportedDesktop.h"
#include "platform/capture/MutterCaptureService.h"
#include "platform/capture/X11CaptureService.h"
#include "platform/display/DisplayLog.h"
#include "platform/display/MutterBus.h"
#include "platform/display/MutterDisplayServer.h"
#include "platform/display/X11DisplayServer.h"
#include "platform/input/MutterPointerEvents.h"
#include "platform/input/X11PointerEvents.h"

namespace {

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    // getenv() gives null for an unset variable, which a std::string cannot be built from. Callers
    // see unset and empty alike.
    return value ? value : "";
}

// The services of that window system, on the login session's own X server or bus.
DesktopServices servicesOf(DesktopKind kind)
{
    DesktopServices services;
    switch (kind) {
    case DesktopKind::mutter: {
        // Held by its concrete type until the other two are built on it, since services.displays
        // knows it only as a DisplayServer. Moving the pointer leaves the object where it is, so
        // references to it stay valid.
        auto displays = std::make_unique<MutterDisplayServer>();
        services.captures = std::make_unique<MutterCaptureService>(*displays);
        services.pointerEvents = std::make_unique<MutterPointerEvents>(*displays);
        services.displays = std::move(displays);
        break;
    }
    case DesktopKind::x11: {
        auto displays = std::make_unique<X11DisplayServer>();
        services.captures = std::make_unique<X11CaptureService>(*displays);
        services.pointerEvents = std::make_unique<X11PointerEvents>(*displays);
        services.displays = std::move(displays);
        break;
    }
    case DesktopKind::none:
        // These decline what they are asked, so the three pointers are filled for this kind too
        // and can be dereferenced without a null check.
        services.displays = std::make_unique<UnsupportedDisplayServer>();
        services.captures = std::make_unique<UnsupportedCaptureService>();
        services.pointerEvents = std::make_unique<UnsupportedPointerEvents>();
        break;
    }
    return services;
}

} // namespace

DesktopFindings findDesktop()
{
    DesktopFindings found{.waylandDisplay = environment("WAYLAND_DISPLAY"),
                          .sessionType = environment("XDG_SESSION_TYPE"),
                          .x11Display = environment("DISPLAY")};
    // Outside Wayland the bus is not opened, so both bus flags stay false without having been
    // asked for.
    if (!found.isWaylandSession()) {
        return found;
    }
    // Only the bus's answers are wanted: no signal is listened to.
    const auto bus = MutterBus::open(
        {},
        [](const MutterBus::Signal &) {},
        [] {});
    // Without a bus both flags stay false, which chooseDesktop() turns into none for a Wayland
    // session.
    if (bus) {
        found.screenCastOnBus = bus->hasOwner("org.gnome.Mutter.ScreenCast");
        found.remoteDesktopOnBus = bus->hasOwner("org.gnome.Mutter.RemoteDesktop");
    }
    return found;
}

DesktopServices DesktopServices::forThisDesktop()
{
    const DesktopFindings found = findDesktop();
    const DesktopKind kind = chooseDesktop(found);
    const std::string line = describeChoice(kind, found);
    if (kind == DesktopKind::none) {
        // The line is passed as an argument because it holds environment values: a percent sign in
        // one would otherwise be read as a format.
        qCWarning(lcDisplay, "%s", line.c_str());
    } else {
        qCInfo(lcDisplay, "%s", line.c_str());
    }
    DesktopServices services = servicesOf(kind);
    services.choice = line;
    return services;
}
