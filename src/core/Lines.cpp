/*
 * Cuts text into lines or pieces and joins pieces again, copying each into its own string. It
 * compares bytes, taking the text as UTF-8, so the newlines beyond ASCII are matched as sequences
 * of two or three bytes.
 */
#include "Lines.h"

namespace {

// Length in bytes of the newline that starts at `offset`, or 0.
std::size_t newlineLength(std::string_view text, std::size_t offset)
{
    // front() needs a non-empty rest; splitLines ensures it by keeping the offset below the size.
    const std::string_view rest = text.substr(offset);
    switch (rest.front()) {
    case '\n':
    case '\v':
    case '\f':
        return 1;
    case '\r':
        return rest.starts_with("\r\n") ? 2 : 1;
    default:
        break;
    }
    if (rest.starts_with("\xC2\x85")) {
        return 2;
    }
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) {
        return 3;
    }
    return 0;
}

} // namespace

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t length = newlineLength(text, offset);
        if (length == 0) {
            // Single-byte steps are enough: in valid UTF-8 the lead bytes C2 and E2 never occur
            // inside another character.
            ++offset;
            continue;
        }
        // Adjacent breaks leave offset equal to start, so "a\n\nb" gives just "a" and "b".
        if (offset > start) {
            lines.emplace_back(text.substr(start, offset - start));
        }
        offset += length;
        start = offset;
    }
    // Text after the last newline has no break to end it and is added here.
    if (offset > start) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

std::vector<std::string> splitOn(std::string_view text, std::string_view separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (auto found = text.find(separator); found != std::string_view::npos;
         found = text.find(separator, start)) {
        pieces.emplace_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    // Added even when empty: "a," split on "," gives "a" and "", and empty text gives one empty
    // piece.
    pieces.emplace_back(text.substr(start));
    return pieces;
}

std::string joinWith(const std::vector<std::string> &pieces, std::string_view separator)
{
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            text += separator;
        }
        text += pieces[i];
    }
    return text;
}
