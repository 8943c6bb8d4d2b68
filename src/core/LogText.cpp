#include "LogText.h"

#include "OutsideBounds.h"

namespace {

constexpr std::string_view cutMark = "\u2026"; // an ellipsis

// What is kept of a text: all of it, or when it is longer than `maxBytes`, as much of its start
// as leaves room for the cut mark, never ending inside a UTF-8 sequence.
std::string_view fittingStart(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes) {
        return text;
    }
    std::size_t end = maxBytes - cutMark.size();
    const auto continues = [&](std::size_t at) {
        return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    for (int steps = 0; steps < 3 && end > 0 && continues(end); ++steps) {
        --end;
    }
    return text.substr(0, end);
}

} // namespace

std::string oneLine(std::string_view whole)
{
    const std::string_view text = fittingStart(whole, outsideBounds::logTextMaxBytes);
    std::string line;
    line.reserve(text.size() + cutMark.size());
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
    if (text.size() < whole.size()) {
        line += cutMark;
    }
    return line;
}
