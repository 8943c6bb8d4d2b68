#pragma once

#include <string>
#include <string_view>

#include "TolvoKit/Labels.h"

// A two-word check phrase ("amber falcon") derived from a pairing code, for the owner to compare
// with the car screen. The car side derives it with the same label and word lists.
namespace PairingPhrase {

inline constexpr std::string_view label = labels::phrase;

// An adjective, one space and a noun, in lower case. Case, "-" and spaces in the code do not
// matter; it never fails.
std::string phrase(std::string_view code);

} // namespace PairingPhrase
