#include <cctype>

#include <gtest/gtest.h>

#include "core/Text.h"
#include "support/CaseName.h"
#include "support/TurkishLocale.h"

namespace {

using testCases::PrintTo;

// Family emoji: four people joined by zero-width joiners, one character of 25 bytes.
const std::string family =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"
    "\xE2\x80\x8D\xF0\x9F\x91\xA6";
const std::string eAcuteCombining = "e\xCC\x81";

// One character: the letter and that many combining acute accents (two bytes each).
std::string withAccents(char letter, std::size_t accents)
{
    std::string text(1, letter);
    for (std::size_t i = 0; i < accents; ++i) {
        text += "\xCC\x81";
    }
    return text;
}

std::string copiesOf(const std::string &text, std::size_t times)
{
    std::string result;
    for (std::size_t i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

TEST(Graphemes, CountAndCutByUserPerceivedCharacters)
{
    EXPECT_EQ(graphemeCount(""), 0u);
    EXPECT_EQ(graphemeCount("abc"), 3u);
    EXPECT_EQ(graphemeCount(family), 1u);
    EXPECT_EQ(graphemeCount(eAcuteCombining + "x"), 2u);
    EXPECT_EQ(graphemeCount("\r\n"), 1u);

    EXPECT_EQ(graphemePrefix(family + "ab", 2), family + "a");
    EXPECT_EQ(graphemePrefix(eAcuteCombining + "x", 1), eAcuteCombining)
        << "never splits a mark off";
    EXPECT_EQ(graphemePrefix("abc", 10), "abc");
    EXPECT_EQ(graphemePrefix("abc", 0), "");

    EXPECT_EQ(graphemePrefix("ab" + family, 3, 26), "ab")
        << "a character over the bytes goes whole";
    EXPECT_EQ(graphemePrefix("ab" + family, 3, 27), "ab" + family);
    EXPECT_EQ(graphemePrefix("abc", 2, 10), "ab");
}

TEST(Utf8, ValidityCheck)
{
    EXPECT_TRUE(isValidUtf8("plain " + family));
    EXPECT_FALSE(isValidUtf8("\xC3"));
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80")) << "an encoded surrogate";
    EXPECT_FALSE(isValidUtf8("\xC0\xAF")) << "an overlong form";
}

struct CleanCase
{
    const char *name;
    std::optional<std::string> input;
    std::optional<std::string> expected;
};

class Clean : public testing::TestWithParam<CleanCase>
{};

TEST_P(Clean, GivesTheNameAsShown)
{
    EXPECT_EQ(clean(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    Clean,
    testing::Values(
        CleanCase{"none", std::nullopt, std::nullopt},
        CleanCase{"spacesAndLineFeedAround", "  Car\n ", "Car"},
        CleanCase{"onlySpacesAndControls", " \t\x01 \x7F ", std::nullopt},
        CleanCase{"lineBreaksInsideDropped", "Ca\r\nr\xE2\x80\xA8s\xC2\x85!", "Cars!"},
        CleanCase{"noBreakSpaceTrimmed",
                  "\xC2\xA0"
                  "Car\xE2\x80\x83",
                  "Car"},
        CleanCase{"innerSpacesKept", "My  car", "My  car"},
        // 45 characters: the first 40 stay, and the space that then ends the text goes.
        CleanCase{"cutTo40ThenTrimmed",
                  "abcdefghijklmnopqrstuvwxyzabcdefghijklm nopqrs",
                  "abcdefghijklmnopqrstuvwxyzabcdefghijklm"},
        CleanCase{"emojiCountAsOne",
                  std::string(39, 'x') + family + "tail",
                  std::string(39, 'x') + family},
        // A character too large for a name goes whole, never cut in two.
        CleanCase{"oneHugeCharacterDropped", "Studio " + withAccents('A', 150'000), "Studio"},
        // Forty characters of 29 bytes: those that fit in the bytes of a name stay.
        CleanCase{"cutToTheBytesOfAName",
                  copiesOf(withAccents('e', 14), 40),
                  copiesOf(withAccents('e', 14), maxNameBytes / 29)}),
    CaseName());

TEST(Trim, SpacesOnlyVersusWhitespaceAndNewlines)
{
    EXPECT_EQ(trimSpaces("\t a \n"), "a \n") << "a line feed is not a space";
    EXPECT_EQ(trimWhitespaceAndNewlines("\t\xE2\x80\xA8 a\r\n\xC2\x85\x0B"), "a");
    EXPECT_EQ(trimWhitespaceAndNewlines("\xE2\x80\xA9x\xE2\x80\x89"), "x") << "Zp and Zs";
    EXPECT_EQ(trimWhitespaceAndNewlines(" \x01 "), "\x01") << "other controls stay";
    EXPECT_EQ(trimSpaces(""), "");
}

// Every byte, under the Turkish single-byte locale when the system has it: only A-Z and a-z
// change case, and only they and 0-9 count as letters or digits.
TEST(AsciiCase, OnlyAsciiLettersChangeWhateverTheLocale)
{
    const TurkishLocale turkish;
    if (turkish.active()) {
        ASSERT_NE(std::tolower('I'), 'i') << "the locale maps case its own way";
    }
    for (int value = 0; value < 256; ++value) {
        const auto c = static_cast<char>(value);
        const bool upper = value >= 'A' && value <= 'Z';
        const bool lower = value >= 'a' && value <= 'z';
        const bool digit = value >= '0' && value <= '9';
        EXPECT_EQ(asciiLower(c), upper ? static_cast<char>(value + 32) : c) << value;
        EXPECT_EQ(asciiUpper(c), lower ? static_cast<char>(value - 32) : c) << value;
        EXPECT_EQ(isAsciiLetterOrDigit(c), upper || lower || digit) << value;
    }
    EXPECT_EQ(asciiLower("A=FINGERPRINT:SHA-256 \xDD\xC7"), "a=fingerprint:sha-256 \xDD\xC7");
    EXPECT_EQ(asciiUpper("turn:\xFD\xE7 vp8"), "TURN:\xFD\xE7 VP8");
}

} // namespace
