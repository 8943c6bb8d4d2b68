#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "TolvoKit/MacLinkChannel.h"

// The JSON form of a note, the plaintext that is sealed:
//   {"v": 1, "kind": "start", "at": 1767225600000, "nonce": "…", "names": {…}, "screens": […]}
// "names" and "screens" are left out when none. Internal to TolvoKit.
namespace MacLink::Channel::detail {

// Throws nlohmann::json::type_error for text that is not UTF-8.
std::string writeNote(const Note &note);

// None for text that is not a note of that form, whatever its version.
std::optional<Note> readNote(std::string_view text);

} // namespace MacLink::Channel::detail
