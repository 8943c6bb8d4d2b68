#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>

#include "core/Bytes.h"
#include "core/Clock.h"
#include "core/Json.h"

// One stored setting. Each alternative is a kind of its own: a value stored as one kind never
// reads as another (the integer 1 is not the double 1.0, the text "true" is not a boolean).
using DefaultsValue = std::variant<bool,
                                   std::int64_t,
                                   double,
                                   std::string,
                                   Bytes,
                                   SystemTime,
                                   Json::array_t,
                                   Json::object_t>;

// All settings by key; std::less<> lets callers look keys up with a string_view.
using DefaultsValues = std::map<std::string, DefaultsValue, std::less<>>;
