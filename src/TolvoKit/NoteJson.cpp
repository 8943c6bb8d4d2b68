/*
 * Writes a note as compact JSON and reads it back member by member. Reading is all or nothing: a
 * required member that is missing or of the wrong type, or an optional one that does not fit,
 * makes readNote() return none. The version is read but not judged, which is left to the caller.
 */
#include "NoteJson.h"

#include "core/Json.h"

namespace MacLink::Channel::detail {

namespace {

// Reads an optional member whose values must all be text: missing or null gives none, anything
// else that does not fit fails the note.
template<class Container, class Result>
bool readTexts(const Json &note, std::string_view key, std::optional<Result> &result)
{
    const Field<Container> field = readField<Container>(note, key);
    if (field.state == FieldState::wrongType) {
        return false;
    }
    // `result` stays as it was, which is none for a fresh note, so an absent member is not
    // mistaken for an empty one.
    if (!field.value) {
        return true;
    }
    // Collected aside and moved over only when complete, so a failure halfway leaves `result`
    // untouched.
    Result texts;
    for (const auto &member : *field.value) {
        // Iterating an object gives pairs of key and value, an array the values alone; only the
        // branch that fits the container is compiled.
        if constexpr (std::is_same_v<Container, Json::object_t>) {
            if (!member.second.is_string()) {
                return false;
            }
            texts.emplace(member.first, member.second.template get<std::string>());
        } else {
            if (!member.is_string()) {
                return false;
            }
            texts.push_back(member.template get<std::string>());
        }
    }
    result = std::move(texts);
    return true;
}

} // namespace

std::string writeNote(const Note &note)
{
    Json json = {{"v", note.v}, {"kind", note.kind}, {"at", note.at}, {"nonce", note.nonce}};
    if (note.names) {
        // Set before the loop so that an empty map is written as {} and reads back as empty, not
        // as none.
        json["names"] = Json::object();
        for (const auto &[id, name] : *note.names) {
            json["names"][id] = name;
        }
    }
    if (note.screens) {
        json["screens"] = *note.screens;
    }
    return writeCompact(json);
}

std::optional<Note> readNote(std::string_view text)
{
    const std::optional<Json> json = parseJson(text);
    if (!json) {
        return std::nullopt;
    }
    Field<std::int64_t> v = readField<std::int64_t>(*json, "v");
    Field<std::string> kind = readField<std::string>(*json, "kind");
    Field<std::int64_t> at = readField<std::int64_t>(*json, "at");
    Field<std::string> nonce = readField<std::string>(*json, "nonce");
    // All four must be present before their values are dereferenced below.
    if (!v || !kind || !at || !nonce) {
        return std::nullopt;
    }
    Note note{.v = *v.value,
              .kind = std::move(*kind.value),
              .at = *at.value,
              .nonce = std::move(*nonce.value)};
    if (!readTexts<Json::object_t>(*json, "names", note.names)
        || !readTexts<Json::array_t>(*json, "screens", note.screens)) {
        return std::nullopt;
    }
    return note;
}

} // namespace MacLink::Channel::detail
