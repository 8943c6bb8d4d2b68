#include "AutostartLoginItem.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <pwd.h>
#include <unistd.h>

namespace {

// An entry larger than this was not written by us; only this much of it is read to look for
// Hidden.
constexpr std::streamsize entryLimit = 64 * 1024;

// The owner's home folder: $HOME when it is an absolute path, else the password database's.
std::filesystem::path homeFolder()
{
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    if (const passwd *entry = ::getpwuid(::getuid());
        entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
        return entry->pw_dir;
    }
    return {};
}

} // namespace

AutostartLoginItem::AutostartLoginItem(std::filesystem::path folder,
                                       std::filesystem::path executable)
    : m_folder(std::move(folder))
    , m_executable(std::move(executable))
{}

std::filesystem::path AutostartLoginItem::standardFolder()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/')
        return std::filesystem::path(config) / "autostart";
    // Without a home folder there is no autostart folder: a relative path would land wherever the
    // program happens to run.
    const std::filesystem::path home = homeFolder();
    return home.empty() ? std::filesystem::path() : home / ".config/autostart";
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
    // Only a file counts: a folder of that name opens as an empty stream.
    std::error_code error;
    if (m_folder.empty() || !std::filesystem::is_regular_file(entry(), error))
        return false;
    std::ifstream file(entry());
    if (!file)
        return false;
    std::string head(static_cast<std::size_t>(entryLimit), '\0');
    file.read(head.data(), entryLimit);
    head.resize(static_cast<std::size_t>(file.gcount()));
    std::istringstream lines(head);
    std::string line;
    bool inEntry = false;
    while (std::getline(lines, line)) {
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
    if (m_folder.empty() || !m_executable.is_absolute()
        || path.find_first_of("\n\r") != std::string::npos)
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
        // A write that fails only when the file is closed (a full disk) fails here too.
        file.close();
        if (!file) {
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
    if (m_folder.empty())
        return;
    std::error_code error;
    std::filesystem::remove(entry(), error);
}
