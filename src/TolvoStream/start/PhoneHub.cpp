/*
 * Recognises the hotspot by the machine's addresses and writes the ICE candidates for the path
 * through it. The local candidate is put into the offer's text by offering, while retry returns
 * remote ones on their own; both share one builder. Foundations tell them apart: the offered one
 * is odd, those of the retries are even.
 */
#include "PhoneHub.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/Lines.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/network/InterfaceAddresses.h"

namespace PhoneHub {

namespace {

constexpr std::string_view separator = "\r\n";
constexpr std::uint64_t offeredFoundation = 4747;
constexpr std::uint64_t firstRetryFoundation = 4748; // then every second number, never 4747

// RFC 8445: type preference 126 (host), local preference 65535, component 1.
constexpr std::uint32_t priority = (1u << 24) * 126 + (1u << 8) * 65535 + (256 - 1);
// 2113929216 for the type, 16776960 for the local preference and 255 for the component.
static_assert(priority == 2130706431);

std::string candidate(std::uint64_t foundation, std::string_view address, int port)
{
    // Without the leading "a=", which offering adds when it makes this a line of the SDP.
    return "candidate:" + std::to_string(foundation) + " 1 udp " + std::to_string(priority) + " "
        + std::string(address) + " " + std::to_string(port) + " typ host generation 0";
}

bool usableAddress(std::string_view text)
{
    const auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '.' || c == ':' || c == '-';
    };
    // The test for empty is needed because all_of is true of an empty text. Spaces are not allowed
    // either, so the address stays one field of the candidate.
    return !text.empty() && text.size() <= maxAddressLength && std::ranges::all_of(text, allowed);
}

bool inHotspotRange(const std::array<std::uint8_t, 4> &address)
{
    return address[0] == 172 && address[1] == 20 && address[2] == 10 && address[3] <= 15;
}

} // namespace

bool onHotspot(const network::InterfaceAddresses &interfaces)
{
    const auto addresses = interfaces.read();
    return addresses && std::ranges::any_of(*addresses, [](const network::InterfaceAddress &entry) {
               // Entries without an IPv4 address are passed over.
               return entry.ipv4 && inHotspotRange(*entry.ipv4);
           });
}

std::string offeredAddress(const UserDefaults &defaults)
{
    const std::optional<std::string> stored = defaults.get<std::string>(addressKey);
    return stored && usableAddress(*stored) ? *stored : std::string(defaultAddress);
}

std::string offering(std::string_view sdp, const UserDefaults &defaults)
{
    std::vector<std::string> lines = splitOn(sdp, separator);
    const auto isMedia = [](const std::string &line) {
        return line.starts_with("m=");
    };
    const auto media = std::ranges::find_if(lines, isMedia);
    if (media == lines.end()) {
        return std::string(sdp);
    }
    const auto sectionEnd = std::find_if(media + 1, lines.end(), isMedia);
    auto insertAt = media + 1;
    // Walks back from the section's end and tests the line before, so the first hit is the last
    // candidate and `line` already points just past it. With "m=" at index 5, candidates at 8 and
    // 9 and the next section at 12, it stops at 10.
    for (auto line = sectionEnd; line != media + 1; --line) {
        if ((line - 1)->starts_with("a=candidate:")) {
            insertAt = line;
            break;
        }
    }
    lines.insert(insertAt,
                 "a=" + candidate(offeredFoundation, offeredAddress(defaults), offeredPort));
    return joinWith(lines, separator);
}

std::string retry(std::uint32_t n)
{
    // Widened to 64 bits before doubling, so a large n cannot wrap round: 0 gives 4748, 1 gives
    // 4750, and the largest n gives 8589939338.
    return candidate(firstRetryFoundation + 2 * std::uint64_t{n}, gateway, gatewayPort);
}

const std::string &remoteCandidate()
{
    // Made on the first call, once even when several threads arrive together; the reference stays
    // valid until the program ends.
    static const std::string made = retry(0);
    return made;
}

std::optional<std::string> mid(std::string_view sdp)
{
    constexpr std::string_view prefix = "a=mid:";
    for (const std::string &line : splitOn(sdp, separator)) {
        if (line.starts_with(prefix)) {
            // "a=mid:0" gives "0"; a line with nothing after the prefix gives an empty text, which
            // differs from no such line at all.
            return line.substr(prefix.size());
        }
    }
    return std::nullopt;
}

} // namespace PhoneHub
