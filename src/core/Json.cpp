/*
 * Reads JSON under limits on size and depth, and takes typed fields out of the result. readField
 * looks a key up and lets convert turn the value into the wanted type or nothing; requireField
 * builds on it and throws where readField reports a state. The template bodies live here, so other
 * files can use just the types instantiated at the end.
 */
#include "Json.h"

#include <limits>

#include "OutsideBounds.h"

namespace {

// Nothing is coerced between kinds: the text "5" is no number and 1 is no bool. A type outside
// this list fails to compile at the static_assert.
template<class T>
std::optional<T> convert(const Json &value)
{
    if constexpr (std::is_same_v<T, bool>) {
        return value.is_boolean() ? std::optional<T>(value.get<bool>()) : std::nullopt;
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        // is_number_integer is also true for unsigned values, so the second test limits this
        // branch to those stored as signed.
        if (value.is_number_integer() && !value.is_number_unsigned()) {
            return value.get<std::int64_t>();
        }
        // The parser stores non-negative integers as unsigned, so a plain 30 comes through here.
        // 9223372036854775807 still fits; one more gives none instead of wrapping to a negative
        // number.
        if (value.is_number_unsigned()
            && value.get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max()) {
            return static_cast<std::int64_t>(value.get<std::uint64_t>());
        }
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, double>) {
        return value.is_number() ? std::optional<T>(value.get<double>()) : std::nullopt;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return value.is_string() ? std::optional<T>(value.get<std::string>()) : std::nullopt;
    } else if constexpr (std::is_same_v<T, Json::array_t>) {
        return value.is_array() ? std::optional<T>(value.get<Json::array_t>()) : std::nullopt;
    } else {
        static_assert(std::is_same_v<T, Json::object_t>);
        return value.is_object() ? std::optional<T>(value.get<Json::object_t>()) : std::nullopt;
    }
}

const char *describe(FieldState state)
{
    switch (state) {
    case FieldState::present:
        return "present";
    case FieldState::missing:
        return "missing";
    case FieldState::null:
        return "null";
    case FieldState::wrongType:
        return "of the wrong type";
    }
    return "unreadable";
}

} // namespace

std::optional<Json> parseJson(std::string_view text, std::size_t maxBytes)
{
    // The reader takes a NUL byte for the end of the text; JSON has no place for one anywhere.
    if (text.size() > maxBytes || text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // The callback sees every object and array as it opens, at the depth of its parent (0 for
    // the outermost); from the first one too deep on, everything is discarded.
    bool tooDeep = false;
    const Json::parser_callback_t bound = [&](int depth, Json::parse_event_t event, Json &) {
        const bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        // Once set, the flag stays set. With a limit of 16, containers at depths 0 to 15 pass and
        // a seventeenth level, opening at depth 16, is refused.
        tooDeep = tooDeep || (opens && depth >= outsideBounds::jsonMaxDepth);
        return !tooDeep;
    };
    // The final false turns parse exceptions off; a syntax error comes back as a discarded value
    // instead.
    Json value = Json::parse(text.begin(), text.end(), bound, false);
    // The flag is asked separately, so the refusal does not depend on what the parser makes of the
    // discarded parts.
    if (tooDeep || value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

std::string writeCompact(const Json &value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::strict);
}

template<class T>
Field<T> readField(const Json &object, std::string_view key)
{
    if (!object.is_object()) {
        return {};
    }
    const auto found = object.find(key);
    if (found == object.end()) {
        return {};
    }
    // Must precede convert, which would give nothing for null and so have it reported as
    // wrongType.
    if (found->is_null()) {
        return {FieldState::null, std::nullopt};
    }
    std::optional<T> value = convert<T>(*found);
    if (!value) {
        return {FieldState::wrongType, std::nullopt};
    }
    return {FieldState::present, std::move(value)};
}

template<class T>
T requireField(const Json &object, std::string_view key)
{
    Field<T> field = readField<T>(object, key);
    // A value is set only together with the present state, so this one test covers missing, null
    // and wrongType.
    if (!field.value) {
        throw JsonFieldError("field \"" + std::string(key) + "\" is " + describe(field.state));
    }
    return std::move(*field.value);
}

// These lists mirror the extern templates in the header. A new type needs a branch in convert and
// an entry in both places, or its callers will not link.
template Field<bool> readField<bool>(const Json &, std::string_view);
template Field<std::int64_t> readField<std::int64_t>(const Json &, std::string_view);
template Field<double> readField<double>(const Json &, std::string_view);
template Field<std::string> readField<std::string>(const Json &, std::string_view);
template Field<Json::array_t> readField<Json::array_t>(const Json &, std::string_view);
template Field<Json::object_t> readField<Json::object_t>(const Json &, std::string_view);

template bool requireField<bool>(const Json &, std::string_view);
template std::int64_t requireField<std::int64_t>(const Json &, std::string_view);
template double requireField<double>(const Json &, std::string_view);
template std::string requireField<std::string>(const Json &, std::string_view);
template Json::array_t requireField<Json::array_t>(const Json &, std::string_view);
template Json::object_t requireField<Json::object_t>(const Json &, std::string_view);
