#include "ComputerName.h"

#include <fstream>
#include <string_view>

#include <QString>
#include <QSysInfo>

#include "core/Text.h"

namespace {

constexpr std::string_view prettyKey = "PRETTY_HOSTNAME=";

// The value of an environment-style line: unquoted, or in one pair of double or single quotes.
std::string unquoted(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

std::string prettyHostName(const std::filesystem::path &machineInfo)
{
    std::ifstream file(machineInfo);
    std::string line;
    std::string found;
    while (std::getline(file, line)) {
        if (line.starts_with(prettyKey)) {
            found = unquoted(std::string_view(line).substr(prettyKey.size()));
        }
    }
    return found;
}

} // namespace

std::string computerName(const std::filesystem::path &machineInfo)
{
    // A name that cannot be sent as text is no name.
    if (std::string pretty = trimWhitespaceAndNewlines(prettyHostName(machineInfo));
        !pretty.empty() && isValidUtf8(pretty)) {
        return pretty;
    }
    return QSysInfo::machineHostName().toStdString();
}
