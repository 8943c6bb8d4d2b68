#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The desktop entry that lists an installed bundle among the desktop's applications (Freedesktop
// Desktop Entry rules): the bundle's executable, quoted as the login item quotes it, and the
// bundle's icon. The program prints it (`pendrowel-display -desktopEntry`) for the install
// command, which puts it into the applications folder as `fileName`.
namespace ApplicationEntry {

inline constexpr std::string_view printSwitch = "-desktopEntry";
inline constexpr std::string_view fileName = "pendrowel-display.desktop";

// The entry of the bundle at `bundle`; none for a path that a desktop file cannot hold on a line.
std::optional<std::string> text(const std::filesystem::path &bundle);

} // namespace ApplicationEntry
