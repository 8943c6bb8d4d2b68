#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits at every newline: LF, VT, FF, CR, CR LF (one break), U+0085, U+2028 and U+2029;
// empty lines are dropped.
std::vector<std::string> splitLines(std::string_view text);

// Splits at every occurrence of `separator` and keeps every piece, empty ones too, so that
// joinWith(splitOn(text, s), s) gives the text back.
std::vector<std::string> splitOn(std::string_view text, std::string_view separator);
std::string joinWith(const std::vector<std::string> &pieces, std::string_view separator);
