#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/Json.h"

// The strict reading shared by the phone's records and the service's replies: keys match
// exactly, unknown keys are ignored, a required key must hold its kind, and an optional key may be
// missing or null but never of another kind. Lists are read in place, never copied: what comes
// from outside is only ever copied field by field. Internal to TolvoKit.
namespace recordFields {

// An optional member: missing or null gives none; false for a value of another kind.
template<class T>
bool readOptional(const Json &object, std::string_view key, std::optional<T> &into)
{
    Field<T> field = readField<T>(object, key);
    if (field.state == FieldState::wrongType) {
        return false;
    }
    into = std::move(field.value);
    return true;
}

// Every element of an array, each read by Record::fromJson; none when any does not read.
template<class Record>
std::optional<std::vector<Record>> readList(const Json &array)
{
    if (!array.is_array()) {
        return std::nullopt;
    }
    std::vector<Record> records;
    records.reserve(array.size());
    for (const Json &element : array) {
        std::optional<Record> record = Record::fromJson(element);
        if (!record) {
            return std::nullopt;
        }
        records.push_back(std::move(*record));
    }
    return records;
}

// A required list member.
template<class Record>
std::optional<std::vector<Record>> readRequiredList(const Json &object, std::string_view key)
{
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto found = object.find(key);
    return found == object.end() ? std::nullopt : readList<Record>(*found);
}

// An optional list member: missing or null gives none; false when it is not a list of records.
template<class Record>
bool readOptionalList(const Json &object,
                      std::string_view key,
                      std::optional<std::vector<Record>> &into)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        into.reset();
        return true;
    }
    into = readList<Record>(*found);
    return into.has_value();
}

// Writes an optional member only when present.
template<class T>
void writeOptional(Json &object, std::string_view key, const std::optional<T> &value)
{
    if (value) {
        object[std::string(key)] = *value;
    }
}

// A list of records as a JSON array.
template<class Record>
Json writeList(const std::vector<Record> &records)
{
    Json array = Json::array();
    for (const Record &record : records) {
        array.push_back(record.toJson());
    }
    return array;
}

} // namespace recordFields
