/*
 * Turns a pairing code into an adjective and a noun. The code is reduced to its upper-cased
 * letters and numbers, prefixed with the label and hashed with SHA-256; the first two digest bytes
 * then pick one word from each list. Both lists are split and checked at compile time, so a
 * malformed list stops the build and a call does no checking of its own.
 */
#include "PairingPhrase.h"

#include <array>
#include <cstddef>

#include <QList>
#include <QString>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

#include "platform/crypto/Hash.h"

namespace PairingPhrase {

namespace {

// 64 divides 256, so a digest byte reduced modulo the size lands on each word equally often, four
// byte values per word. A word's position is what the digest selects, so reordering a list changes
// phrases just as replacing a word does.
constexpr std::size_t listSize = 64;

// Fixed: every peer that shows check phrases derives the same words from the same digest.
constexpr std::string_view adjectiveText =
    "amber brave bright calm clever cozy crisp curly dapper eager early fancy fluffy frosty "
    "gentle giddy glad golden grand happy hardy humble jazzy jolly keen kind lively lucky lunar "
    "mellow merry mighty misty nimble noble plucky polite proud quick quiet rapid rosy royal "
    "rusty sandy shiny silent silver sleek smart snowy sunny swift tidy tiny vivid warm wise "
    "witty woolly zesty zippy breezy cheery";
constexpr std::string_view nounText =
    "acorn anchor badger bamboo beacon bison candle canyon cedar comet condor coral cricket "
    "dolphin dragon ember falcon fern forest garden gecko geyser glacier harbor hazel heron "
    "iguana island jaguar kettle koala lagoon lantern lemon mango maple marble meadow meteor "
    "orchid otter oyster panda parrot pebble planet puffin quartz rabbit raven river rocket "
    "salmon sparrow spruce summit teapot thistle tiger tulip turtle valley walnut willow";

using WordList = std::array<std::string_view, listSize>;

// Being consteval, this runs only in the compiler, where reaching a throw is a compile error. The
// views it returns point into the string literals, which live as long as the program.
consteval WordList split(std::string_view text)
{
    WordList words{};
    std::size_t count = 0;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        // Tested before the write, so a 65th word stops the build instead of indexing past the
        // array.
        if (count == listSize) {
            throw "more words than the list holds";
        }
        words[count++] = text.substr(0, space);
        // The last word has no space after it: find gives npos, substr above takes the whole rest,
        // and the empty view ends the loop. A doubled space would yield an empty word, which
        // wellFormed refuses by its length.
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    }
    if (count != listSize) {
        throw "fewer words than the list holds";
    }
    return words;
}

// Distinct lower-case ASCII words of minLetters to maxLetters letters each.
consteval bool wellFormed(const WordList &words, std::size_t minLetters, std::size_t maxLetters)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i].size() < minLetters || words[i].size() > maxLetters) {
            return false;
        }
        for (const char c : words[i]) {
            if (c < 'a' || c > 'z') {
                return false;
            }
        }
        for (std::size_t j = i + 1; j < words.size(); ++j) {
            if (words[i] == words[j]) {
                return false;
            }
        }
    }
    return true;
}

constexpr WordList adjectives = split(adjectiveText);
constexpr WordList nouns = split(nounText);
static_assert(wellFormed(adjectives, 4, 6));
static_assert(wellFormed(nouns, 4, 7));

// Letters and numbers as Unicode has them: a character counts by its first scalar.
bool isLetterOrNumber(char32_t scalar)
{
    const auto c = static_cast<UChar32>(scalar);
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC)
        || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// The code upper-cased, keeping only its letters and numbers.
std::string codeCharacters(std::string_view code)
{
    const QString upper = QString::fromUtf8(code.data(), qsizetype(code.size())).toUpper();
    QString kept;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, upper);
    qsizetype start = 0;
    // Walks from one grapheme boundary to the next, so a combining mark is kept or dropped
    // together with its base character. "ab-c 2" comes out as "ABC2".
    while (characters.toNextBoundary() != -1) {
        const qsizetype end = characters.position();
        const QStringView character = QStringView(upper).mid(start, end - start);
        if (isLetterOrNumber(character.toUcs4().value(0))) {
            kept += character;
        }
        start = end;
    }
    return kept.toStdString();
}

} // namespace

std::string phrase(std::string_view code)
{
    const Bytes digest = crypto::sha256(asBytes(std::string(label) + codeCharacters(code)));
    const auto index = [](std::uint8_t byte) {
        // With first bytes 130 and 200 the indexes are 130 % 64 = 2 and 200 % 64 = 8, which gives
        // "bright cedar".
        return byte % listSize;
    };
    return std::string(adjectives[index(digest[0])]) + " " + std::string(nouns[index(digest[1])]);
}

} // namespace PairingPhrase
