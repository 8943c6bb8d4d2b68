#include "AutostartLoginItem.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// An entry larger than this was not written by us; it is read only to look for Hidden.
constexpr std::streamsize entryLimit = 64 * 1024;

} // namespace

AutostartLoginItem::AutostartLoginItem(std::filesystem::path folder,
                                       std::filesystem::path executable)
    : m_folder(std::move(folder))
    , m_executable(std::move(executable))
{
}

std::filesystem::path AutostartLoginItem::standardFolder()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/')
        return std::filesystem::path(config) / "autostart";
    const char *home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "") / ".config/autostart";
}

std::string AutostartLoginItem::execOf(const std::filesystem::path &executable)
{
    // Inside the quotes '"', '`', '$' and '\' take a backslash; the value as a whole is a
    // string, whose own escaping doubles every backslash again. '%' starts a field code.
    std::string quoted = "\"";
    for (const char c : executable.native()) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += R"(\\)";
        if (c == '\\')
            quoted += R"(\)";
        quoted += c;
        if (c == '%')
            quoted += '%';
    }
    return quoted + "\"";
}

bool AutostartLoginItem::isEnabled() const
{
    std::ifstream file(entry());
    if (!file)
        return false;
    std::string line;
    std::streamsize read = 0;
    bool inEntry = false;
    while (read < entryLimit && std::getline(file, line)) {
        read += static_cast<std::streamsize>(line.size()) + 1;
        if (!line.empty() && line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
        } else if (inEntry) {
            std::erase(line, ' ');
            if (line == "Hidden=true")
                return false;
        }
    }
    return true;
}

void AutostartLoginItem::enable()
{
    // A path that a desktop file cannot hold on one line is not written at all.
    const std::string &path = m_executable.native();
    if (!m_executable.is_absolute() || path.find_first_of("\n\r") != std::string::npos)
        return;
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    if (error)
        return;
    std::ostringstream text;
    text << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=Pendrowel Display\n"
         << "Exec=" << execOf(m_executable) << "\n"
         << "X-GNOME-Autostart-enabled=true\n";
    const std::filesystem::path partial = m_folder / (std::string(fileName) + ".partial");
    {
        std::ofstream file(partial, std::ios::trunc);
        file << text.str();
        if (!file.flush()) {
            file.close();
            std::filesystem::remove(partial, error);
            return;
        }
    }
    std::filesystem::rename(partial, entry(), error);
    if (error)
        std::filesystem::remove(partial, error);
}

void AutostartLoginItem::disable()
{
    std::error_code error;
    std::filesystem::remove(entry(), error);
}
