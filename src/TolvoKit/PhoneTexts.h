#pragma once

#include <string_view>

// What the phone-side engine and its service client show the owner, in one place.
namespace phoneTexts {

inline constexpr std::string_view unauthorized =
    "This phone is no longer connected to a car. Pair again from the car's screen.";
inline constexpr std::string_view codeExpired =
    "That code has expired or was already used. Tap New code on the car.";
inline constexpr std::string_view rateLimited =
    "Too many attempts. Wait a few minutes and try again.";
inline constexpr std::string_view network = "Could not reach Pendrowel. Check your connection.";

inline constexpr std::string_view unexpectedReply = "Unexpected reply from Pendrowel.";
// {status}: the reply's HTTP status code.
inline constexpr std::string_view errorStatus = "Pendrowel returned an error ({status}).";

inline constexpr std::string_view couldNotEncrypt = "Could not encrypt.";

inline constexpr std::string_view screenStillConnected =
    "Could not reach Pendrowel, so that screen is still connected. Check your connection and "
    "try again.";
inline constexpr std::string_view meetingsNotErased =
    "Could not reach Pendrowel, so your meetings were not erased from the server. Check your "
    "connection and try again.";

// The title of every meeting that leaves the phone while titles are hidden.
inline constexpr std::string_view hiddenTitle = "Meeting";

} // namespace phoneTexts
