#pragma once

#include <string>
#include <string_view>

#include "TolvoKit/MacLink.h"

// The plaintext of a sealed hand-over, a JSON object:
//   {"v": 1, "screens": [{"id": …, "secret": standard base64, "name": … (optional)}, …],
//    "sentAt": "2025-03-01T08:05:09Z"}
// Internal to TolvoKit.
namespace MacLink::detail {

// Entries in ascending order of screen id (by Unicode scalar values of the canonically composed
// ids), each with its cleaned name when it has one; names of other ids are not used.
std::string writePayload(const Secrets &screens, const Names &names, SystemTime sentAt);

struct Handed
{
    Secrets screens;
    Names names;
};

// Throws JsonReadError for text that is not JSON, not UTF-8 or nests too deep
// (core/OutsideBounds.h); JsonFieldError for a payload of the wrong form, a type error in any
// entry included; Failure(badMessage) when one of the first 20 entries breaks a limit.
Handed readPayload(std::string_view text);

} // namespace MacLink::detail
