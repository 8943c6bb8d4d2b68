/*
 * Rewrites ICE server URLs in two steps: parse splits a URL into its parts, then toIceServerUris
 * chooses by scheme and joins the parts again through hostPort and escaped. A URL that does not
 * parse is skipped silently, so one bad entry does not cost the others. Input order matters: it
 * decides which STUN server is kept and how the TURN servers are ordered.
 */
#include "IceServerUris.h"

#include <algorithm>
#include <string_view>

#include "core/Text.h"

namespace rtc {

namespace {

struct ParsedUrl
{
    std::string scheme; // lower case: "stun", "turn", "turns"
    std::string host; // without brackets
    std::optional<std::string> port;
    std::string query; // with its "?", or empty
};

// "scheme:host[:port][?query]" (RFC 7064 and RFC 7065), with "//" after the scheme tolerated.
std::optional<ParsedUrl> parse(std::string_view url)
{
    const auto colon = url.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    ParsedUrl parsed;
    parsed.scheme = asciiLower(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
    }
    // The query goes first, so that a colon inside it cannot be counted as a port separator below:
    // "host:3479?transport=udp" leaves "host:3479".
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        parsed.query = std::string(rest.substr(question));
        rest = rest.substr(0, question);
    }
    if (rest.starts_with('[')) {
        const auto close = rest.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        // `close` counts the opening bracket, hence the length close - 1: in "[::1]:3479" it is 4,
        // the host is the 3 characters "::1" and `after` is ":3479".
        parsed.host = std::string(rest.substr(1, close - 1));
        const std::string_view after = rest.substr(close + 1);
        if (after.starts_with(':')) {
            parsed.port = std::string(after.substr(1));
        } else if (!after.empty()) {
            return std::nullopt;
        }
    } else if (std::ranges::count(rest, ':') == 1) {
        // Exactly one colon separates host and port. With two or more, as in "fe80::1", the whole
        // text is taken as the host, so an IPv6 address needs brackets to carry a port.
        const auto portColon = rest.find(':');
        parsed.host = std::string(rest.substr(0, portColon));
        parsed.port = std::string(rest.substr(portColon + 1));
    } else {
        parsed.host = std::string(rest); // a name, an IPv4 address, or a bare IPv6 address
    }
    // A missing port is fine, as hostPort fills in the default; "host:" gives an empty one and is
    // rejected. The explicit test is needed because all_of is true for an empty string.
    const bool portIsNumber = !parsed.port
        || (!parsed.port->empty()
            && std::ranges::all_of(*parsed.port, [](unsigned char c) { return std::isdigit(c); }));
    if (parsed.host.empty() || !portIsNumber) {
        return std::nullopt;
    }
    return parsed;
}

std::string hostPort(const ParsedUrl &url, std::string_view defaultPort)
{
    // parse stored the host without brackets, so a colon in it means IPv6: "::1" without a port
    // becomes "[::1]:3478" for the default "3478".
    const std::string host =
        url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
    return host + ":" + url.port.value_or(std::string(defaultPort));
}

// Everything but RFC 3986's unreserved characters is percent-encoded.
std::string escaped(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    for (const char c : text) {
        if (isAsciiLetterOrDigit(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            result += static_cast<char>(c);
        } else {
            result += '%';
            // Unsigned, so that a byte above 0x7F still gives table indexes from 0 to 15. '@' is
            // 0x40 and becomes "%40", which keeps it from ending the credentials early in the URI.
            const auto byte = static_cast<unsigned char>(c);
            result += hex[byte >> 4];
            result += hex[byte & 0xF];
        }
    }
    return result;
}

} // namespace

IceServerUris toIceServerUris(const std::vector<IceServer> &servers)
{
    IceServerUris uris;
    for (const IceServer &server : servers) {
        for (const std::string &url : server.urls) {
            const std::optional<ParsedUrl> parsed = parse(url);
            if (!parsed) {
                continue;
            }
            // The scheme is already in lower case, so "STUN:" matches too.
            if (parsed->scheme == "stun") {
                if (!uris.stunServer) {
                    uris.stunServer = "stun://" + hostPort(*parsed, "3478");
                }
            } else if ((parsed->scheme == "turn" || parsed->scheme == "turns") && server.username
                       && server.credential) {
                uris.turnServers.push_back(
                    parsed->scheme + "://" + escaped(*server.username) + ":"
                    + escaped(*server.credential) + "@"
                    + hostPort(*parsed, parsed->scheme == "turns" ? "5349" : "3478")
                    + parsed->query);
            }
        }
    }
    return uris;
}

} // namespace rtc
