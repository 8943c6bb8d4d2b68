#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rtc {

// The SHA-256 fingerprint of a PEM certificate as a description announces it: 32 upper-case hex
// pairs joined by colons. None when the text holds no certificate.
std::optional<std::string> certificateFingerprint(std::string_view pem);

} // namespace rtc
