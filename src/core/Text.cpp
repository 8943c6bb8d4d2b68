/*
 * Handles UTF-8 text in two units: whole user-perceived characters, found by ICU's break iterator,
 * and single scalars, read by ICU's stepping macros. Counting, prefixes and dropping go through
 * forEachGrapheme(), which hands out byte ranges so that a character is kept or dropped whole.
 * Trimming steps over scalars from both ends instead. clean() chains dropping, cutting and
 * trimming, in that order.
 */
#include "Text.h"

#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace {

struct UTextCloser
{
    void operator()(UText *text) const { utext_close(text); }
};

using UTextPtr = std::unique_ptr<UText, UTextCloser>;

// Calls visit(begin, end) with the byte range of each character, in order, until it returns false.
template<class Visit>
void forEachGrapheme(std::string_view text, Visit visit)
{
    if (text.empty()) {
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    // The UText reads the caller's bytes in place, and break positions over it are byte offsets,
    // so they can index `text` directly.
    UTextPtr utext(
        utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // ICU calls do nothing once the status has failed, so one check covers both steps above. After
    // a failure nothing is visited: a count is 0, and a prefix or filtered text is empty.
    if (U_FAILURE(status)) {
        return;
    }
    breaks->setText(utext.get(), status);
    if (U_FAILURE(status)) {
        return;
    }
    std::int32_t begin = breaks->first();
    for (std::int32_t end = breaks->next(); end != icu::BreakIterator::DONE; end = breaks->next()) {
        if (!visit(static_cast<std::size_t>(begin), static_cast<std::size_t>(end))) {
            return;
        }
        begin = end;
    }
}

// ICU's UTF-8 stepping macros use C casts.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"

// Reads the scalar at `offset`, moving past it; ill-formed bytes read as a negative value.
UChar32 nextScalar(std::string_view text, std::size_t &offset)
{
    UChar32 scalar = 0;
    auto index = static_cast<std::int32_t>(offset);
    // The macro reads a byte before any check, so `offset` must be below the size. It moves by a
    // whole sequence: for the two bytes of U+00E9, from 0 to 2.
    U8_NEXT(text.data(), index, static_cast<std::int32_t>(text.size()), scalar);
    offset = static_cast<std::size_t>(index);
    return scalar;
}

// Reads the scalar that ends at `end`, moving before it.
UChar32 previousScalar(std::string_view text, std::size_t &end)
{
    UChar32 scalar = 0;
    auto index = static_cast<std::int32_t>(end);
    // `end` must be above 0, as the macro steps back before it checks anything.
    U8_PREV(text.data(), 0, index, scalar);
    end = static_cast<std::size_t>(index);
    return scalar;
}

#pragma GCC diagnostic pop

bool isLineBreak(UChar32 scalar)
{
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028
        || scalar == 0x2029;
}

// The negative value of ill-formed bytes is below 0x20 too, so dropControlCharacters() also drops
// a character that holds such bytes.
bool isControl(UChar32 scalar)
{
    return scalar < 0x20 || scalar == 0x7F;
}

// Asks `trimmed` about one scalar at a time and stops at the first refusal on each side, so inner
// spaces stay. When everything is trimmed, `begin` reaches the end, the second loop is skipped and
// the result is empty.
template<class Trimmed>
std::string trim(std::string_view text, Trimmed trimmed)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!trimmed(nextScalar(text, next))) {
            break;
        }
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t previous = end;
        if (!trimmed(previousScalar(text, previous))) {
            break;
        }
        end = previous;
    }
    return std::string(text.substr(begin, end - begin));
}

// The characters for which keep(character) is true, in order.
template<class Keep>
std::string keepCharacters(std::string_view text, Keep keep)
{
    std::string kept;
    kept.reserve(text.size());
    forEachGrapheme(text, [&](std::size_t begin, std::size_t end) {
        const std::string_view character = text.substr(begin, end - begin);
        if (keep(character)) {
            kept += character;
        }
        return true;
    });
    return kept;
}

} // namespace

bool isValidUtf8(std::string_view text)
{
    // nextScalar() moves on by at least one byte even over ill-formed input, so the loop ends.
    for (std::size_t offset = 0; offset < text.size();) {
        if (nextScalar(text, offset) < 0) {
            return false;
        }
    }
    return true;
}

std::size_t graphemeCount(std::string_view text)
{
    std::size_t count = 0;
    forEachGrapheme(text, [&count](std::size_t, std::size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string graphemePrefix(std::string_view text, std::size_t count)
{
    // No character ends beyond the text's size, so this byte limit has no effect.
    return graphemePrefix(text, count, text.size());
}

std::string graphemePrefix(std::string_view text, std::size_t count, std::size_t maxBytes)
{
    std::size_t kept = 0;
    std::size_t length = 0;
    forEachGrapheme(text, [&](std::size_t, std::size_t end) {
        // `length` moves only to the ends of whole characters. With ends at 1, 3 and 5 bytes and a
        // limit of 4, the third character stops the walk and 3 bytes are kept.
        if (kept == count || end > maxBytes) {
            return false;
        }
        ++kept;
        length = end;
        return true;
    });
    return std::string(text.substr(0, length));
}

std::string dropControlCharacters(std::string_view text)
{
    return keepCharacters(text, [](std::string_view character) {
        std::size_t offset = 0;
        // isControl() does not cover U+0085, U+2028 and U+2029, so line breaks need this check of
        // their own.
        if (isLineBreak(nextScalar(character, offset))) {
            return false;
        }
        for (offset = 0; offset < character.size();) {
            if (isControl(nextScalar(character, offset))) {
                return false;
            }
        }
        return true;
    });
}

std::string dropLineBreaks(std::string_view text)
{
    return keepCharacters(text, [](std::string_view character) {
        std::size_t offset = 0;
        // CR LF arrives as one character, so looking at its first scalar drops both.
        return !isLineBreak(nextScalar(character, offset));
    });
}

std::string trimSpaces(std::string_view text)
{
    return trim(text, [](UChar32 scalar) {
        // Ill-formed bytes are negative and end the trim. The no-break space U+00A0 is a space
        // separator and is trimmed; the zero-width space U+200B is not.
        return scalar == '\t' || (scalar >= 0 && u_charType(scalar) == U_SPACE_SEPARATOR);
    });
}

std::string trimWhitespaceAndNewlines(std::string_view text)
{
    return trim(text, [](UChar32 scalar) {
        // Ill-formed bytes are kept, and must not reach u_charType().
        if (scalar < 0) {
            return false;
        }
        const auto category = static_cast<UCharCategory>(u_charType(scalar));
        return scalar == '\t' || (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85
            || category == U_SPACE_SEPARATOR || category == U_LINE_SEPARATOR
            || category == U_PARAGRAPH_SEPARATOR;
    });
}

std::optional<std::string> clean(const std::optional<std::string> &name)
{
    if (!name) {
        return std::nullopt;
    }
    // The cut comes before the trim, so leading spaces count towards the 40 characters, and a
    // space left at the cut is removed. Forty spaces followed by "Ann" give none.
    std::string cleaned =
        trimSpaces(graphemePrefix(dropControlCharacters(*name), maxNameCharacters, maxNameBytes));
    if (cleaned.empty()) {
        return std::nullopt;
    }
    return cleaned;
}

std::string asciiLower(std::string_view text)
{
    std::string result(text);
    // The lambda selects the char overload; the bare name would be ambiguous here.
    std::ranges::transform(result, result.begin(), [](char c) { return asciiLower(c); });
    return result;
}

// Bytes of multi-byte characters lie outside a-z, so they stay and the length does not change.
std::string asciiUpper(std::string_view text)
{
    std::string result(text);
    std::ranges::transform(result, result.begin(), [](char c) { return asciiUpper(c); });
    return result;
}
