/*
 * Converts settings to and from versioned JSON text. Encoding wraps each value in an object whose
 * only key is its kind name, taken from the variant's index; decoding searches the same table for
 * that name and reads the payload as the matching type. A wrong version or shape rejects the whole
 * document, while a bad entry is only listed as skipped. A round trip through both directions
 * decides whether a value may be stored at all.
 */
#include "DefaultsFormat.h"

#include <array>
#include <chrono>
#include <type_traits>

#include "core/Base64.h"

namespace {

// Written to each document and required on reading; a document with another number is rejected
// whole.
constexpr std::int64_t formatVersion = 1;

// Indexed like the alternatives of DefaultsValue.
constexpr std::array<std::string_view, std::variant_size_v<DefaultsValue>> kindNames =
    {"bool", "integer", "double", "text", "data", "date", "array", "object"};

// Dates are whole nanoseconds since 1970, which is exactly what the clock holds.
static_assert(std::is_same_v<SystemTime::duration, std::chrono::nanoseconds>);

// JSON has no byte type, so data travels as base64 text and its kind name tells it apart from
// plain text.
Json payloadOf(const Bytes &data)
{
    return base64Encode(data);
}

Json payloadOf(SystemTime date)
{
    // One second after the epoch is stored as 1000000000.
    return date.time_since_epoch().count();
}

// Takes the kinds that JSON holds directly. For Bytes and SystemTime the plain overloads above win
// over this template.
template<class T>
Json payloadOf(const T &value)
{
    return value;
}

// The general case, where the payload is read as T itself. The specialisations below undo the
// conversions made for data and dates, and must stay in step with the payloadOf overloads.
template<class T>
std::optional<T> readPayload(const Json &entry, std::string_view kind)
{
    return readField<T>(entry, kind).value;
}

template<>
std::optional<Bytes> readPayload<Bytes>(const Json &entry, std::string_view kind)
{
    const std::optional<std::string> text = readField<std::string>(entry, kind).value;
    return text ? base64Decode(*text) : std::nullopt;
}

template<>
std::optional<SystemTime> readPayload<SystemTime>(const Json &entry, std::string_view kind)
{
    const std::optional<std::int64_t> nanoseconds = readField<std::int64_t>(entry, kind).value;
    if (!nanoseconds) {
        return std::nullopt;
    }
    return SystemTime(std::chrono::nanoseconds(*nanoseconds));
}

Json encodeEntry(const DefaultsValue &value)
{
    Json payload =
        std::visit([](const auto &alternative) { return payloadOf(alternative); }, value);
    // An integer 7 has index 1 in the variant and becomes {"integer":7}. The table must therefore
    // keep the order of the alternatives.
    return Json::object({{std::string(kindNames[value.index()]), std::move(payload)}});
}

// Tries the alternatives in order until one has the entry's kind name.
template<std::size_t index = 0>
std::optional<DefaultsValue> decodeEntry(const Json &entry, std::string_view kind)
{
    // Ends the recursion: the index has passed the last alternative, so the kind is unknown.
    if constexpr (index == std::variant_size_v<DefaultsValue>) {
        return std::nullopt;
    } else {
        if (kind != kindNames[index]) {
            // For "double" the search passes indexes 0 and 1 and stops at 2, which also fixes the
            // payload type at compile time.
            return decodeEntry<index + 1>(entry, kind);
        }
        auto payload = readPayload<std::variant_alternative_t<index, DefaultsValue>>(entry, kind);
        if (!payload) {
            return std::nullopt;
        }
        // The alternative is chosen by index, so no implicit conversion can pick a different kind.
        return std::optional<DefaultsValue>(std::in_place,
                                            std::in_place_index<index>,
                                            std::move(*payload));
    }
}

std::optional<DefaultsValue> decodeEntry(const Json &entry)
{
    // Exactly one member is required, as the member's key is the kind; an empty object would have
    // no first key to read.
    if (!entry.is_object() || entry.size() != 1) {
        return std::nullopt;
    }
    return decodeEntry(entry, entry.begin().key());
}

} // namespace

std::optional<std::string> encodeDefaults(const DefaultsValues &values)
{
    Json entries = Json::object();
    for (const auto &[key, value] : values) {
        entries[key] = encodeEntry(value);
    }
    // Writing can throw on text that JSON cannot carry; the caller then gets an empty result for
    // the whole set, not a partial document.
    try {
        return writeCompact(Json::object({{"version", formatVersion}, {"values", entries}}));
    } catch (const Json::exception &) {
        return std::nullopt;
    }
}

std::optional<DecodedDefaults> decodeDefaults(std::string_view text)
{
    const std::optional<Json> document = parseJson(text);
    // A missing version yields an empty optional, which also differs from 1, so one comparison
    // covers both cases.
    if (!document || readField<std::int64_t>(*document, "version").value != formatVersion) {
        return std::nullopt;
    }
    const std::optional<Json::object_t> entries =
        readField<Json::object_t>(*document, "values").value;
    if (!entries) {
        return std::nullopt;
    }
    DecodedDefaults decoded;
    for (const auto &[key, entry] : *entries) {
        if (std::optional<DefaultsValue> value = decodeEntry(entry)) {
            decoded.values.emplace(key, std::move(*value));
        } else {
            decoded.skippedKeys.push_back(key);
        }
    }
    return decoded;
}

bool survivesFileFormat(const std::string &key, const DefaultsValue &value)
{
    // The entry goes through the real encoder and decoder on its own, so this check follows any
    // change to the format.
    const DefaultsValues single = {{key, value}};
    const std::optional<std::string> text = encodeDefaults(single);
    if (!text) {
        return false;
    }
    const std::optional<DecodedDefaults> decoded = decodeDefaults(*text);
    // The final comparison also catches values that decode but come back changed. NaN cannot pass,
    // because it is unequal even to itself.
    return decoded && decoded->skippedKeys.empty() && decoded->values == single;
}
