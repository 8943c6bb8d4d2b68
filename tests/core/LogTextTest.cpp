/*
 * Feeds oneLine() a table of texts and compares each result exactly. Two rules are covered: a line
 * break, whether a single character or a CR LF pair, becomes one space, and a result over 256
 * bytes is cut and closed with an ellipsis.
 */
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/LogText.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

struct OutsideCase
{
    std::string name;
    std::string text;
    std::string line;
};

class OutsideText : public testing::TestWithParam<OutsideCase>
{};

// Repeats a multibyte character, which the count-and-char constructor of std::string cannot do.
std::string repeated(std::string_view text, int times)
{
    std::string whole;
    for (int i = 0; i < times; ++i) {
        whole += text;
    }
    return whole;
}

TEST_P(OutsideText, StaysOnOneLine)
{
    EXPECT_EQ(oneLine(GetParam().text), GetParam().line);
}

// The bound counts bytes and includes the three of the ellipsis: 257 letters keep 253, and 253 + 3
// = 256. After "ab", 125 two-byte characters give 252 bytes; one more would make 254 + 3 = 257, so
// it goes whole. The last case takes its 253 bytes before replacing breaks: "a\r\n" and 250
// letters.
INSTANTIATE_TEST_SUITE_P(
    LogText,
    OutsideText,
    testing::Values(OutsideCase{"Plain", "canvas 2d", "canvas 2d"},
                    OutsideCase{"LineFeed", "a\nb", "a b"},
                    OutsideCase{"CarriageReturnAndLineFeedIsOneBreak", "a\r\nb", "a b"},
                    OutsideCase{"LoneCarriageReturn", "a\rb", "a b"},
                    OutsideCase{"TabsStay", "a\tb", "a\tb"},
                    OutsideCase{"UnicodeSeparators", "a\u2028b\u2029c\u0085d", "a b c d"},
                    OutsideCase{"OtherMultibyteStays", "caf\u00e9 \u2027", "caf\u00e9 \u2027"},
                    OutsideCase{"AtTheLengthBound", std::string(256, 'a'), std::string(256, 'a')},
                    OutsideCase{"CutWithAnEllipsisBeyondIt",
                                std::string(257, 'a'),
                                std::string(253, 'a') + "\u2026"},
                    OutsideCase{"NeverCutInsideACharacter",
                                "ab" + repeated("\u00e9", 200),
                                "ab" + repeated("\u00e9", 125) + "\u2026"},
                    OutsideCase{"BreaksOfALongTextStillBecomeSpaces",
                                "a\r\n" + std::string(300, 'b'),
                                "a " + std::string(250, 'b') + "\u2026"}),
    CaseName());

} // namespace
