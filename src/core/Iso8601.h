#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Clock.h"

// "YYYY-MM-DDTHH:MM:SSZ" in UTC; a fraction of a second is cut off.
std::string formatIso8601(SystemTime time);

// Reads "YYYY-MM-DDTHH:MM:SSZ" and "YYYY-MM-DDTHH:MM:SS.fffZ" (any number of fraction digits,
// kept to the nanosecond) for the years 1678 to 2261. Anything else, or a date that does not
// exist, gives none.
std::optional<SystemTime> parseIso8601(std::string_view text);
