#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

// Parses text as JSON; empty for anything that is not JSON, is longer than `maxBytes` or nests
// deeper than outsideBounds::jsonMaxDepth (checked while parsing, before anything deep is built).
// Outside input never throws here.
std::optional<Json> parseJson(std::string_view text,
                              std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

// Compact JSON text. Text that is not valid UTF-8 throws (nlohmann::json::type_error), so a body
// that cannot be written is reported, never sent garbled.
std::string writeCompact(const Json &value);

enum class FieldState {
    present,
    missing, // the key is absent, or the value read from is not an object
    null,
    wrongType,
};

class JsonFieldError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Text that is not JSON, not UTF-8, longer than its bound or nested too deep.
class JsonReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One typed field of a JSON object. `std::int64_t` accepts integer tokens only (no 3.0, no
// out-of-range unsigned), `double` any number, `bool` only true/false, `std::string` only strings;
// `Json::array_t` and `Json::object_t` their own kinds.
template<class T>
struct Field
{
    FieldState state = FieldState::missing;
    std::optional<T> value;

    explicit operator bool() const { return value.has_value(); }

    T valueOr(T fallback) const { return value.value_or(std::move(fallback)); }
};

template<class T>
Field<T> readField(const Json &object, std::string_view key);

// The field's value, or a JsonFieldError that names the key and what was wrong.
template<class T>
T requireField(const Json &object, std::string_view key);

extern template Field<bool> readField<bool>(const Json &, std::string_view);
extern template Field<std::int64_t> readField<std::int64_t>(const Json &, std::string_view);
extern template Field<double> readField<double>(const Json &, std::string_view);
extern template Field<std::string> readField<std::string>(const Json &, std::string_view);
extern template Field<Json::array_t> readField<Json::array_t>(const Json &, std::string_view);
extern template Field<Json::object_t> readField<Json::object_t>(const Json &, std::string_view);

extern template bool requireField<bool>(const Json &, std::string_view);
extern template std::int64_t requireField<std::int64_t>(const Json &, std::string_view);
extern template double requireField<double>(const Json &, std::string_view);
extern template std::string requireField<std::string>(const Json &, std::string_view);
extern template Json::array_t requireField<Json::array_t>(const Json &, std::string_view);
extern template Json::object_t requireField<Json::object_t>(const Json &, std::string_view);
