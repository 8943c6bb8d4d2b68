#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/defaults/DefaultsValue.h"

// The file holds one compact JSON object, {"version":1,"values":{"<key>":{"<kind>":<payload>}}}.
// Every entry names its kind, so each value reads back as the kind it was stored as.
struct DecodedDefaults
{
    DefaultsValues values;
    // Entries of an unknown kind or with a malformed payload; left out so that the rest still load.
    std::vector<std::string> skippedKeys;
};

// Empty when a value cannot be written as JSON (a text that is not UTF-8).
std::optional<std::string> encodeDefaults(const DefaultsValues &values);

// Empty when the text is not a defaults document of our version.
std::optional<DecodedDefaults> decodeDefaults(std::string_view text);

// Whether the entry reads back from the file exactly as it is. A store that accepted NaN, an
// infinity or a text that is not UTF-8 would lose it at the next start, or fail every later save.
bool survivesFileFormat(const std::string &key, const DefaultsValue &value);
