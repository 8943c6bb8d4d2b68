/*
 * Writes screen secrets and names as compact JSON and reads such text back. Writing goes through
 * the ids in a fixed order, so the same input gives the same text. Reading checks the form of the
 * whole payload first, then decodes the entries it uses and checks their limits, which keeps a
 * malformed payload and a broken limit apart as different errors. Names pass through clean in both
 * directions.
 */
#include "HandOverPayload.h"

#include <algorithm>
#include <vector>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "core/Base64.h"
#include "core/Iso8601.h"
#include "core/Json.h"
#include "core/Text.h"

namespace MacLink::detail {

namespace {

constexpr std::int64_t version = 1;

// A screen entry whose fields are known only to be of the right kind; the secret is still base64
// text and no limit has been checked.
struct Entry
{
    std::string id;
    std::string secret;
    std::optional<std::string> name;
};

// UTF-8 compares byte by byte in the order of its scalar values, so the composed form's bytes
// give the order of ids.
std::string composed(const std::string &text)
{
    // Composing makes both spellings of an accented letter sort alike: "e" followed by U+0301
    // starts with byte 65 and would sort before "f", but composed it is C3 A9 and sorts after "z".
    // If ICU fails, the text's own bytes decide the order.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return text;
    }
    const icu::UnicodeString normalized =
        nfc->normalize(icu::UnicodeString::fromUTF8(text), status);
    if (U_FAILURE(status)) {
        return text;
    }
    std::string bytes;
    normalized.toUTF8String(bytes);
    return bytes;
}

std::vector<std::string> idsInOrder(const Secrets &screens)
{
    std::vector<std::pair<std::string, std::string>> keyed; // composed id, id
    for (const auto &screen : screens) {
        keyed.emplace_back(composed(screen.first), screen.first);
    }
    // Ids with the same composed form are ordered by their original bytes, so the result does not
    // depend on chance. The original spelling is what is returned, because the lookups in screens
    // and names need it.
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> ids;
    for (auto &[key, id] : keyed) {
        ids.push_back(std::move(id));
    }
    return ids;
}

// Every entry is read whole before any is judged: a type error past the 20th still fails.
std::vector<Entry> readEntries(const Json::array_t &array)
{
    std::vector<Entry> entries;
    for (const Json &element : array) {
        if (!element.is_object()) {
            throw JsonFieldError("a screen entry is not an object");
        }
        // readField rather than requireField, because a missing name is allowed while one of the
        // wrong type is not.
        const Field<std::string> name = readField<std::string>(element, "name");
        if (name.state == FieldState::wrongType) {
            throw JsonFieldError("field \"name\" is of the wrong type");
        }
        entries.push_back({requireField<std::string>(element, "id"),
                           requireField<std::string>(element, "secret"),
                           name.value});
    }
    return entries;
}

} // namespace

std::string writePayload(const Secrets &screens, const Names &names, SystemTime sentAt)
{
    Json entries = Json::array();
    for (const std::string &id : idsInOrder(screens)) {
        Json entry = {{"id", id}, {"secret", base64Encode(screens.at(id))}};
        const auto given = names.find(id);
        // An id without a name, or whose name clean rejects, is written without the "name" key.
        if (const auto name =
                clean(given == names.end() ? std::nullopt : std::optional(given->second))) {
            entry["name"] = *name;
        }
        entries.push_back(std::move(entry));
    }
    return writeCompact(
        {{"v", version}, {"screens", std::move(entries)}, {"sentAt", formatIso8601(sentAt)}});
}

Handed readPayload(std::string_view text)
{
    const std::optional<Json> parsed = parseJson(text);
    if (!parsed) {
        throw JsonReadError("the hand-over is not JSON, not UTF-8 or nested too deep");
    }
    const Json &payload = *parsed;
    requireField<std::int64_t>(payload, "v"); // any version opens
    const std::vector<Entry> entries = readEntries(requireField<Json::array_t>(payload, "screens"));
    // Must be present as a string, but is neither read as a date nor returned.
    requireField<std::string>(payload, "sentAt");

    Handed handed;
    // Entries past the limit are dropped silently. Of 25 entries the first 20 are used, and a
    // secret of the wrong length in the 21st goes unnoticed.
    const std::size_t read = std::min(entries.size(), maxOpenedEntries);
    for (std::size_t i = 0; i < read; ++i) {
        const Entry &entry = entries[i];
        std::optional<Bytes> secret = base64Decode(entry.secret);
        // Counted in graphemes, so a letter with a combining accent counts as one character.
        const std::size_t idCharacters = graphemeCount(entry.id);
        if (!secret || secret->size() != secretSize || idCharacters == 0
            || idCharacters > maxScreenIdCharacters) {
            throw Failure(Failure::Case::badMessage);
        }
        // For a repeated id the later secret replaces the earlier one; the name changes only if
        // the later entry has one that survives cleaning.
        handed.screens.insert_or_assign(entry.id, std::move(*secret));
        if (std::optional<std::string> name = clean(entry.name)) {
            handed.names.insert_or_assign(entry.id, std::move(*name));
        }
    }
    return handed;
}

} // namespace MacLink::detail
