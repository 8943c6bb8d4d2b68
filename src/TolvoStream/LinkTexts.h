#pragma once

#include <string_view>

// What the Mac's side of the link shows the owner and tells the service, in one place.
namespace linkTexts {

inline constexpr std::string_view cancelled = "linking was cancelled";
inline constexpr std::string_view expired = "the code expired before the iPhone scanned it";
inline constexpr std::string_view notSealedForThisMac =
    "what arrived was not sealed for this Mac, so it was thrown away";
// Followed by the reply's status code, when an error reply carries no message of its own.
inline constexpr std::string_view serverAnswered = "the server answered ";

inline constexpr std::string_view userAgent = "Pendrowel Display";

} // namespace linkTexts
