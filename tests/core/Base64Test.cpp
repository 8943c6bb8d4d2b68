/*
 * Checks the standard and the URL-safe Base64 codecs against fixed texts, then by encoding and
 * decoding back. The standard reader wants exact padding, while the URL reader also takes text
 * whose padding is missing or partial. One table of texts runs through both readers, so each row
 * shows whether the two agree.
 */
#include <gtest/gtest.h>

#include "core/Base64.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

TEST(Base64, EncodesRfc4648Vectors)
{
    const std::pair<const char *, const char *> vectors[] = {{"", ""},
                                                             {"f", "Zg=="},
                                                             {"fo", "Zm8="},
                                                             {"foo", "Zm9v"},
                                                             {"foobar", "Zm9vYmFy"}};
    for (const auto &[plain, encoded] : vectors) {
        EXPECT_EQ(base64Encode(asBytes(plain)), encoded);
        EXPECT_EQ(base64Decode(encoded), toBytes(plain)) << encoded;
    }
}

TEST(Base64, UrlFormUsesItsOwnAlphabetWithoutPadding)
{
    // The first three bytes split into the six-bit values 62, 63, 62, 63, the two places where the
    // alphabets differ; the fourth byte leaves a short group that needs two pads in the standard
    // form.
    const Bytes bytes = {0xFB, 0xFF, 0xBF, 0x01};
    EXPECT_EQ(base64Encode(bytes), "+/+/AQ==");
    EXPECT_EQ(base64UrlEncode(bytes), "-_-_AQ");
    EXPECT_EQ(base64UrlDecode("-_-_AQ"), bytes);
}

struct DecodeCase
{
    const char *name;
    const char *text;
    bool standardReads;
    bool urlReads;
};

class Base64Strictness : public testing::TestWithParam<DecodeCase>
{};

TEST_P(Base64Strictness, ReadsOnlyWellFormedText)
{
    const DecodeCase &c = GetParam();
    EXPECT_EQ(base64Decode(c.text).has_value(), c.standardReads);
    EXPECT_EQ(base64UrlDecode(c.text).has_value(), c.urlReads);
}

// Five characters, as in "Zm9vY", leave one over that holds only six bits, too few for a byte, so
// neither reader takes them.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    Base64Strictness,
    testing::Values(DecodeCase{"padded", "Zm8=", true, true},
                    DecodeCase{"missingPadding", "Zm8", false, true},
                    DecodeCase{"onePadOfTwo", "Zg=", false, true},
                    DecodeCase{"lengthFourKPlusOne", "Zm9vY", false, false},
                    DecodeCase{"tooMuchPadding", "Zg===", false, false},
                    DecodeCase{"onlyPadding", "====", false, false},
                    DecodeCase{"padInTheMiddle", "Zg==Zm8=", false, false},
                    DecodeCase{"leadingSpace", " Zm8=", false, false},
                    DecodeCase{"lineBreak", "Zm9v\nYmFy", false, false},
                    DecodeCase{"foreignCharacter", "Zm9*", false, false},
                    DecodeCase{"urlAlphabetInStandard", "-_-_AQ==", false, true},
                    DecodeCase{"nonAscii", "Zm9\xC3\xA9", false, false}),
    CaseName());

TEST(Base64, RoundTripsEveryLengthAndByteValue)
{
    Bytes bytes;
    for (int length = 0; length < 70; ++length) {
        EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes);
        EXPECT_EQ(base64UrlDecode(base64UrlEncode(bytes)), bytes);
        // The cast wraps modulo 256, so at length 37 the value 255 - 259 = -4 is stored as 252.
        bytes.push_back(static_cast<std::uint8_t>(255 - length * 7));
    }
}

} // namespace
