#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class UserDefaults;

namespace network {
class InterfaceAddresses;
}

// The media path through the phone's Personal Hotspot. When the Mac is joined to it, the offer
// carries one extra host candidate, and the hotspot's gateway is added as a remote candidate
// where the phone app listens. Stateless apart from the remote candidate, which is made once.
namespace PhoneHub {

// The user default that may name the address of the offered candidate.
inline constexpr std::string_view addressKey = "phoneHubAddress";
inline constexpr std::string_view defaultAddress = "198.51.100.1";
// Longer stored texts are not an address (a host name has at most 253 characters).
inline constexpr std::size_t maxAddressLength = 253;
inline constexpr std::string_view gateway = "172.20.10.1";
inline constexpr int offeredPort = 47800;
inline constexpr int gatewayPort = 47801;

// True when an IPv4 address of the machine lies in the hotspot's 172.20.10.0/28; false when the
// list cannot be read.
bool onHotspot(const network::InterfaceAddresses &interfaces);

// The address the offered candidate carries: the text stored under addressKey when it is made of
// letters, digits, ".", ":" and "-" only, so that it can never add a line to the offer;
// otherwise defaultAddress.
std::string offeredAddress(const UserDefaults &defaults);

// The local offer, lines separated by CR LF, with the offered host candidate after the last
// candidate of its first media section (or right after its "m=" line). Everything else comes back
// byte for byte; a text without a media section comes back unchanged.
std::string offering(std::string_view sdp, const UserDefaults &defaults);

// The remote candidate at the hotspot's gateway for the n-th retry, as a candidate's SDP text.
std::string retry(std::uint32_t n);
// retry(0).
const std::string &remoteCandidate();

// The media id of the first "a=mid:" line, lines separated by CR LF.
std::optional<std::string> mid(std::string_view sdp);

} // namespace PhoneHub
