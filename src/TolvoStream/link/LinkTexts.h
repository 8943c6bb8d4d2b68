#pragma once

#include <string_view>

// What this computer's side of the link shows the owner and tells the service, in one place.
namespace linkTexts {

inline constexpr std::string_view cancelled = "linking was cancelled";
inline constexpr std::string_view expired = "the code expired before the iPhone scanned it";
inline constexpr std::string_view notSealedForThisMac =
    "what arrived was not sealed for this computer, so it was thrown away";
// {status}: the reply's status code, when an error reply carries no message of its own.
inline constexpr std::string_view serverAnswered = "the server answered {status}";

inline constexpr std::string_view userAgent = "Pendrowel Display";

} // namespace linkTexts
