/*
 * Writes the text of a desktop entry for a bundle by joining fixed lines with the paths of its
 * executable and icon. The paths are escaped differently: Exec holds a command and takes
 * AutostartLoginItem's quoting, Icon holds a plain string and only has its backslashes doubled.
 */
#include "ApplicationEntry.h"

#include "AutostartLoginItem.h"
#include "TolvoStream/updater/Updater.h"

namespace ApplicationEntry {

namespace {

// A value of the string type, whose only escape that a path needs is the backslash's.
std::string stringValue(const std::string &text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

} // namespace

std::optional<std::string> text(const std::filesystem::path &bundle)
{
    // A line break in the path would end the Exec or Icon line early and turn the rest into a line
    // of its own.
    if (!bundle.is_absolute() || bundle.native().find_first_of("\n\r") != std::string::npos) {
        return std::nullopt;
    }
    const std::filesystem::path executable = Updater::executableIn(bundle);
    const std::filesystem::path icon = bundle / "Contents/Resources/pendrowel-display.svg";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Pendrowel Display\n"
           "Comment=A parked car's screen as an extra display\n"
           "Exec="
        + AutostartLoginItem::execOf(executable) + "\nIcon=" + stringValue(icon.native())
        + "\nTerminal=false\n"
          "Categories=Utility;\n";
}

} // namespace ApplicationEntry
