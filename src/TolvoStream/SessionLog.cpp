/*
 * Builds the text of session log lines: one function sets the time before a message, the other
 * flattens a foreign text so that it cannot break the line.
 */
#include "SessionLog.h"

#include <algorithm>
#include <array>
#include <cstdio>

std::string sessionLogLine(double seconds, std::string_view message)
{
    std::array<char, 64> number{};
    // 12.34 seconds give "  12.3", and the finished line starts "  12.3s  ". A negative length,
    // snprintf's error, counts as no text.
    const int length = std::snprintf(number.data(), number.size(), "%6.1f", seconds);
    // snprintf tells the whole length even when it had to cut the text.
    const auto written = std::clamp<int>(length, 0, int(number.size()) - 1);
    std::string line(number.data(), std::size_t(written));
    line += "s  ";
    line += message;
    return line;
}

std::string oneLine(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    // substr clips at the end of the text, so a multi-byte break that is cut short there is copied
    // unchanged.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            line += ' ';
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else if (c == '\n' || c == '\v' || c == '\f') {
            line += ' ';
        } else if (text.substr(i, 2) == "\xC2\x85") {
            line += ' ';
            ++i;
        } else if (text.substr(i, 3) == "\xE2\x80\xA8" || text.substr(i, 3) == "\xE2\x80\xA9") {
            line += ' ';
            i += 2;
        } else {
            line += c;
        }
    }
    return line;
}
