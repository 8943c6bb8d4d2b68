/*
 * Splits an absolute URI into scheme, host, path and fragment, or gives nothing when a piece is
 * malformed. readUri cuts the scheme off the front, then the fragment and the query off the end,
 * and reads what is left as an optional authority and a path. Most pieces go through `decoded`,
 * which checks characters against the set for that place and resolves percent escapes. The user
 * information, port and query are checked, but their text is not kept.
 */
#include "UriReference.h"

#include "core/Text.h"

namespace {

bool isAlpha(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool isUnreserved(char c)
{
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelimiter(char c)
{
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// The sets from here on each widen the one before. None holds '%', '#' or a byte outside ASCII, so
// an escape gets in only through `decoded`.
bool isRegNameCharacter(char c)
{
    return isUnreserved(c) || isSubDelimiter(c);
}

bool isUserInfoCharacter(char c)
{
    return isRegNameCharacter(c) || c == ':';
}

bool isPathCharacter(char c)
{
    return isUserInfoCharacter(c) || c == '@' || c == '/';
}

bool isQueryCharacter(char c)
{
    return isPathCharacter(c) || c == '?';
}

int hexValue(char c)
{
    if (isDigit(c)) {
        return c - '0';
    }
    // Setting bit 0x20 lowers a letter: 'B' (0x42) becomes 'b' (0x62), giving 1 + 10 = 11. Holds
    // only for hex digits, which the caller has checked.
    return (c | 0x20) - 'a' + 10;
}

// Decodes `part` when every character is allowed or a well-formed escape and the result is UTF-8.
template<class Allowed>
std::optional<std::string> decoded(std::string_view part, Allowed allowed)
{
    std::string text;
    text.reserve(part.size());
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] == '%') {
            // Both digits must lie inside the part: "%4" has size 2 and fails at 0 + 2 >= 2, while
            // "%41" gives 4 * 16 + 1 = 65, an 'A'.
            if (i + 2 >= part.size() || !isHexDigit(part[i + 1]) || !isHexDigit(part[i + 2])) {
                return std::nullopt;
            }
            text += static_cast<char>(hexValue(part[i + 1]) * 16 + hexValue(part[i + 2]));
            i += 2;
        } else if (allowed(part[i])) {
            text += part[i];
        } else {
            return std::nullopt;
        }
    }
    // Checked on the decoded bytes, since escapes can spell a character byte by byte: "%C3%A9"
    // passes, a lone "%C3" does not.
    if (!isValidUtf8(text)) {
        return std::nullopt;
    }
    return text;
}

bool isScheme(std::string_view scheme)
{
    if (scheme.empty() || !isAlpha(scheme.front())) {
        return false;
    }
    for (const char c : scheme) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

bool isPort(std::string_view port)
{
    // An empty port passes, so "host:" is accepted like "host".
    for (const char c : port) {
        if (!isDigit(c)) {
            return false;
        }
    }
    return true;
}

// The host of an authority without its user information: "host[:port]".
std::optional<std::string> hostOfAuthority(std::string_view authority)
{
    // Handled before the search for a colon, because an IPv6 literal is full of them. "[::1]:8080"
    // gives "::1", without brackets, and "[]" is refused.
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos || close == 1) {
            return std::nullopt;
        }
        const std::string_view literal = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && (after.front() != ':' || !isPort(after.substr(1)))) {
            return std::nullopt;
        }
        for (const char c : literal) {
            if (!isUserInfoCharacter(c)) {
                return std::nullopt; // hex digits, ":", "." and an IPvFuture's characters
            }
        }
        return std::string(literal);
    }
    const std::size_t colon = authority.find(':');
    // Everything after the first colon must be digits, so a second colon, as in "a:1:2", is
    // refused.
    if (colon != std::string_view::npos && !isPort(authority.substr(colon + 1))) {
        return std::nullopt;
    }
    return decoded(authority.substr(0, colon), isRegNameCharacter);
}

// Reads an authority "[userinfo@]host[:port]" into `parts`; false when it is malformed.
bool readAuthority(std::string_view authority, UriReference &parts)
{
    // Splits at the first '@'. A second one stays in the host part, where it is not allowed, so
    // "a@b@c" fails.
    if (const std::size_t at = authority.find('@'); at != std::string_view::npos) {
        if (!decoded(authority.substr(0, at), isUserInfoCharacter)) {
            return false;
        }
        parts.hasUserInfo = true;
        authority.remove_prefix(at + 1);
    }
    parts.host = hostOfAuthority(authority);
    return parts.host.has_value();
}

} // namespace

std::optional<UriReference> readUri(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || !isScheme(text.substr(0, colon))) {
        return std::nullopt;
    }
    UriReference parts;
    parts.scheme = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);

    // The fragment goes first because it may contain a '?': in "a:b?c#d?e" the query is "c" and
    // the fragment "d?e".
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        parts.fragment = decoded(rest.substr(hash + 1), isQueryCharacter);
        if (!parts.fragment) {
            return std::nullopt;
        }
        rest = rest.substr(0, hash);
    }
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        if (!decoded(rest.substr(question + 1), isQueryCharacter)) {
            return std::nullopt;
        }
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        const std::size_t pathStart = rest.find('/', 2);
        // Without a path, pathStart is npos and the huge count is cut to the end of the text.
        // "///x" has an empty authority, so the host is set but empty.
        if (!readAuthority(rest.substr(2, pathStart - 2), parts)) {
            return std::nullopt;
        }
        rest = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
    }
    // Without "//" all that remains is the path and the host stays unset: "mailto:a@b" gives the
    // path "a@b".
    std::optional<std::string> path = decoded(rest, isPathCharacter);
    if (!path) {
        return std::nullopt;
    }
    parts.path = std::move(*path);
    return parts;
}
