/*
 * Checks hex writing and reading, malformed text included.
 */
#include <gtest/gtest.h>

#include "core/Hex.h"

namespace {

TEST(Hex, WritesLowerCaseAndReadsEitherCase)
{
    const Bytes bytes{0x00, 0x9f, 0xab, 0xff};
    EXPECT_EQ(toHex(bytes), "009fabff");
    EXPECT_EQ(parseHex("009fabff"), bytes);
    EXPECT_EQ(parseHex("009FABFF"), bytes);
    EXPECT_EQ(parseHex(""), Bytes{});
}

TEST(Hex, RefusesOddCountsAndForeignCharacters)
{
    // The last text is two full-width digits, six bytes in all, so an even count alone must not
    // let it pass.
    for (const char *text : {"0", "abc", "0g", " 00", "00 ", "+1", "\xef\xbc\x91\xef\xbc\x91"}) {
        EXPECT_FALSE(parseHex(text)) << text;
    }
}

} // namespace
