#include "SessionLog.h"

#include <algorithm>
#include <array>
#include <cstdio>

std::string sessionLogLine(double seconds, std::string_view message)
{
    std::array<char, 64> number{};
    const int length = std::snprintf(number.data(), number.size(), "%6.1f", seconds);
    // snprintf tells the whole length even when it had to cut the text.
    const auto written = std::clamp<int>(length, 0, int(number.size()) - 1);
    std::string line(number.data(), std::size_t(written));
    line += "s  ";
    line += message;
    return line;
}
