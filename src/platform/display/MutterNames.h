/*
 * Service names, object paths and interface names for calls to the compositor and for recognising
 * its signals. The remote-desktop and screen-cast service names are also the interface names of
 * their root objects, so CreateSession calls pass the same constant twice.
 */
#pragma once

// The compositor's names on the session bus.
namespace mutterNames {

inline constexpr const char *remoteDesktopService = "org.gnome.Mutter.RemoteDesktop";
inline constexpr const char *remoteDesktopPath = "/org/gnome/Mutter/RemoteDesktop";
inline constexpr const char *remoteDesktopSession = "org.gnome.Mutter.RemoteDesktop.Session";
inline constexpr const char *screenCastService = "org.gnome.Mutter.ScreenCast";
inline constexpr const char *screenCastPath = "/org/gnome/Mutter/ScreenCast";
inline constexpr const char *screenCastSession = "org.gnome.Mutter.ScreenCast.Session";
inline constexpr const char *screenCastStream = "org.gnome.Mutter.ScreenCast.Stream";
inline constexpr const char *displayConfigService = "org.gnome.Mutter.DisplayConfig";
inline constexpr const char *displayConfigPath = "/org/gnome/Mutter/DisplayConfig";

} // namespace mutterNames
