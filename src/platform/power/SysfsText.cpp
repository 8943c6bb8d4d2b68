/*
 * Reads one line through a stream and trims spaces, tabs and carriage returns at both ends.
 */
#include "SysfsText.h"

#include <fstream>

std::optional<std::string> readKernelText(const std::filesystem::path &file)
{
    std::ifstream stream(file);
    std::string line;
    if (!stream || !std::getline(stream, line)) {
        return std::nullopt;
    }
    const auto first = line.find_first_not_of(" \t\r");
    const auto last = line.find_last_not_of(" \t\r");
    // A blank line gives an empty string, whereas an empty file gives none.
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}
