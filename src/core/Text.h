#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Characters here are user-perceived characters (extended grapheme clusters); text is UTF-8.

bool isValidUtf8(std::string_view text);

std::size_t graphemeCount(std::string_view text);
// The first `count` characters.
std::string graphemePrefix(std::string_view text, std::size_t count);
// The same, but only as many of them as fit in `maxBytes`: a character is never cut in two.
std::string graphemePrefix(std::string_view text, std::size_t count, std::size_t maxBytes);

// Drops every character that starts with a line break (U+000A to U+000D, U+0085, U+2028, U+2029;
// CR LF is one character) or holds a scalar below U+0020 or U+007F.
std::string dropControlCharacters(std::string_view text);
// Drops every character whose first scalar is a line break (U+000A to U+000D, U+0085, U+2028,
// U+2029); nothing takes its place.
std::string dropLineBreaks(std::string_view text);

// Trims, at both ends, the scalars of category Zs and the tab.
std::string trimSpaces(std::string_view text);
// Trims, at both ends, the scalars of category Z, the tab, U+000A to U+000D and U+0085.
std::string trimWhitespaceAndNewlines(std::string_view text);

// Case mapping of protocol text (schemes, host names, SDP attributes, codec names, ids): only
// A-Z and a-z change, every other byte stays, whatever locale the process runs under.
constexpr char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string asciiLower(std::string_view text);
std::string asciiUpper(std::string_view text);

// A-Z, a-z and 0-9 only, whatever the locale.
constexpr bool isAsciiLetterOrDigit(char c)
{
    const char lower = asciiLower(c);
    return (lower >= 'a' && lower <= 'z') || (c >= '0' && c <= '9');
}

inline constexpr std::size_t maxNameCharacters = 40;
// One character may hold any number of combining marks, so a name is bounded in bytes too:
// 40 characters of any script fit many times over, a character of a thousand marks does not.
inline constexpr std::size_t maxNameBytes = 1024;

// A name as shown and sent: control characters dropped, cut to 40 characters (fewer when they
// take more than maxNameBytes), spaces trimmed; nothing left gives none.
std::optional<std::string> clean(const std::optional<std::string> &name);
