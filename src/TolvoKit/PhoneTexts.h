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

// The keychain could not be read (its collection is locked, or the store cannot be reached), so
// nothing was changed.
inline constexpr std::string_view keychainLocked =
    "This phone's keyring is locked. Unlock it and try again.";

inline constexpr std::string_view screenStillConnected =
    "Could not reach Pendrowel, so that screen is still connected. Check your connection and "
    "try again.";
inline constexpr std::string_view meetingsNotErased =
    "Could not reach Pendrowel, so your meetings were not erased from the server. Check your "
    "connection and try again.";

// Pairing.
inline constexpr std::string_view macLinkNeedsScannedCar =
    "Connect your car by scanning its QR code first. A computer is linked using that car's "
    "encryption secret.";
inline constexpr std::string_view notAPairingCode = "That is not a Pendrowel pairing code.";
inline constexpr std::string_view stillConnecting = "Still connecting. Try again in a moment.";
inline constexpr std::string_view pairingNotSaved =
    "Could not save the pairing on this phone. Try again.";
inline constexpr std::string_view screenKeyNotSavedScreenRemoved =
    "Could not save this screen's encryption key on this phone, so it was not connected. Scan "
    "its QR code again.";
inline constexpr std::string_view screenKeyNotSaved =
    "Could not save this screen's encryption key on this phone. Remove the screen under Paired "
    "screens and scan its QR code again.";

// Screen names.
inline constexpr std::string_view screenName = "Car screen";
// {position}: the screen's place among the paired screens, counted from 1.
inline constexpr std::string_view numberedScreenName = "Car screen {position}";

// Linked computers.
inline constexpr std::string_view unnamedMac = "Computer";
inline constexpr std::string_view noScannedCarToLink =
    "There is no car paired by scanning to link this computer with.";
inline constexpr std::string_view macLinkCodeUnreachable =
    "Could not reach your computer's link code. Show a new code on the computer and scan it "
    "again.";
inline constexpr std::string_view linkAMacFirst = "Link a computer first.";
inline constexpr std::string_view couldNotAskMac =
    "Could not reach Pendrowel to ask your computer. Check your connection and try again.";

// The title of every meeting that leaves the phone while titles are hidden.
inline constexpr std::string_view hiddenTitle = "Meeting";

} // namespace phoneTexts
