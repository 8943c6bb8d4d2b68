/*
 * Checks what the phone takes from a pairing text, which may be a typed code or a link, and the
 * two-word phrase derived from a code. The code and secret tables run against one set of hosts
 * made from the origin. Code and secret are read by separate calls on the same text: a bad secret
 * leaves the code readable, but an unreadable code also withholds the secret. The phrase tests use
 * fixed results and check the form for odd input.
 */
#include <gtest/gtest.h>

#include "TolvoKit/PairingLink.h"
#include "TolvoKit/PairingPhrase.h"
#include "core/Base64.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

constexpr std::string_view origin = "https://pendrowel.example";

const std::set<std::string> &hosts()
{
    // Made on the first call and kept until the program ends, so the reference stays valid for
    // every caller.
    static const std::set<std::string> pairing = PairingLink::hosts(origin);
    return pairing;
}

// 32 bytes whose base64url uses "-" and "_".
Bytes secretBytes()
{
    // Three bytes of 0xFB split into the 6-bit values 62, 63, 47, 59 and encode to "-_v7"; the
    // 0xFF in front turns the first group into "__v7".
    Bytes secret(32, 0xFB);
    secret[0] = 0xFF;
    return secret;
}

const std::string secretField = base64UrlEncode(secretBytes());
const std::string link = "https://pendrowel.example/p/ABCD-EFGH";

// The port is dropped and the host put in lower case before "pair." is set in front for the second
// one.
TEST(PairingLinkHosts, AreTheOriginsHostAndTheSecondPairingHost)
{
    EXPECT_EQ(PairingLink::hosts("https://Pendrowel.Example:8443"),
              (std::set<std::string>{"pendrowel.example", "pair.pendrowel.example"}));
}

struct CodeCase
{
    std::string name;
    std::string text;
    std::optional<std::string> code;
};

class PairingLinkCode : public testing::TestWithParam<CodeCase>
{};

TEST_P(PairingLinkCode, NormalisesTypedCodesAndLinks)
{
    EXPECT_EQ(PairingLink::code(GetParam().text, hosts()), GetParam().code) << GetParam().text;
}

// Spaces and hyphens are dropped, but a tab or line break counts as white space only at the ends.
// The rows with 0, 1, I, L and O have eight characters, so it is the character that is refused.
// Length is measured after upper-casing: six letters and a sharp s are seven characters, which
// become the eight of "ABCDEFSS".
INSTANTIATE_TEST_SUITE_P(
    Typed,
    PairingLinkCode,
    testing::Values(
        CodeCase{"lowerCaseWithHyphenAndSpaces", "  abcd-efgh \n", "ABCDEFGH"},
        CodeCase{"upperCaseWithSpace", "ABCD EFGH", "ABCDEFGH"},
        CodeCase{"plainRun", "abcdefgh", "ABCDEFGH"},
        CodeCase{"digits", "2345-6789", "23456789"},
        CodeCase{"zero", "ABCD0EFG", std::nullopt},
        CodeCase{"one", "ABCD1EFG", std::nullopt},
        CodeCase{"capitalI", "ABCDIEFG", std::nullopt},
        CodeCase{"lowerL", "abcdlefg", std::nullopt},
        CodeCase{"capitalO", "ABCDOEFG", std::nullopt},
        CodeCase{"sevenCharacters", "ABCD-EFG", std::nullopt},
        CodeCase{"nineCharacters", "ABCD-EFGHJ", std::nullopt},
        CodeCase{"tabInside", "ABCD\tEFGH", std::nullopt},
        CodeCase{"lineBreakInside", "ABCD\nEFGH", std::nullopt},
        CodeCase{"unicodeUpperCasing", "abcdefg\xC5\xBF", "ABCDEFGS"}, // long s upper-cases to S
        CodeCase{"sharpSBecomesTwoLetters", "abcdef\xC3\x9F", "ABCDEFSS"},
        CodeCase{"fullWidthLetter", "ABCDEFG\xEF\xBC\xA8", std::nullopt},
        CodeCase{"empty", "", std::nullopt}),
    CaseName());

// The part after "/p/" is decoded and then follows the rules for typed codes, so "%20" counts as a
// space. Scheme and host ignore letter case, the path does not. "abcd:efgh" has no host and is
// taken as typed text, where the colon refuses it.
INSTANTIATE_TEST_SUITE_P(
    Links,
    PairingLinkCode,
    testing::Values(
        CodeCase{"hyphenatedCode", link, "ABCDEFGH"},
        CodeCase{"withSecret", link + "#s=" + secretField, "ABCDEFGH"},
        CodeCase{"secondHost", "https://pair.pendrowel.example/p/abcdefgh", "ABCDEFGH"},
        CodeCase{"capitalHost", "https://PENDROWEL.Example/p/abcdefgh", "ABCDEFGH"},
        CodeCase{"capitalScheme", "HTTPS://pendrowel.example/p/abcdefgh", "ABCDEFGH"},
        CodeCase{"queryIgnored", "https://pendrowel.example/p/abcdefgh?from=qr", "ABCDEFGH"},
        CodeCase{"escapedSpace", "https://pendrowel.example/p/ABCD%20EFGH", "ABCDEFGH"},
        CodeCase{"otherHost", "https://example.com/p/ABCD-EFGH", std::nullopt},
        CodeCase{"http", "http://pendrowel.example/p/ABCD-EFGH", std::nullopt},
        CodeCase{"capitalP", "https://pendrowel.example/P/ABCD-EFGH", std::nullopt},
        CodeCase{"otherPath", "https://pendrowel.example/l/ABCD-EFGH", std::nullopt},
        CodeCase{"codeTooShort", "https://pendrowel.example/p/ABCDEFG", std::nullopt},
        CodeCase{"schemeWithoutHostReadsAsTyped", "abcd:efgh", std::nullopt}),
    CaseName());

struct SecretCase
{
    std::string name;
    std::string text;
    bool hasSecret;
};

class PairingLinkSecret : public testing::TestWithParam<SecretCase>
{};

TEST_P(PairingLinkSecret, ComesOnlyFromAWellFormedFragment)
{
    const std::optional<Bytes> secret = PairingLink::secret(GetParam().text, hosts());
    EXPECT_EQ(secret, GetParam().hasSecret ? std::optional(secretBytes()) : std::nullopt);
}

// The fragment must be "s=" and 43 characters, the length of 32 bytes, with nothing after them; a
// further field is refused here, not skipped. The row with "*" also has 43 characters, so its
// alphabet is what fails.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    PairingLinkSecret,
    testing::Values(
        SecretCase{"fortyThreeCharacters", link + "#s=" + secretField, true},
        SecretCase{"spacesAround", " " + link + "#s=" + secretField + "\n", true},
        SecretCase{"typedCode", "ABCD-EFGH", false},
        SecretCase{"noFragment", link, false},
        SecretCase{"otherField", link + "#k=" + secretField, false},
        SecretCase{"fortyTwoCharacters", link + "#s=" + secretField.substr(0, 42), false},
        SecretCase{"fortyFourCharacters", link + "#s=" + secretField + "A", false},
        SecretCase{"padded", link + "#s=" + secretField + "=", false},
        SecretCase{"extraText", link + "#s=" + secretField + "&n=car", false},
        SecretCase{"notBase64", link + "#s=" + std::string(42, 'A') + "*", false},
        SecretCase{"linkOnAnotherHost", "https://example.com/p/ABCD-EFGH#s=" + secretField, false},
        SecretCase{"codeUnreadable", "https://pendrowel.example/p/ABC#s=" + secretField, false}),
    CaseName());

// A damaged secret must not cost the user the code: the same text gives no secret and still
// "ABCDEFGH".
TEST(PairingLinkSecret, LeavesTheCodeReadable)
{
    for (const std::string &fragment :
         {secretField.substr(0, 42), secretField + "A", secretField + "&x"}) {
        const std::string text = link + "#s=" + fragment;
        EXPECT_EQ(PairingLink::secret(text, hosts()), std::nullopt) << text;
        EXPECT_EQ(PairingLink::code(text, hosts()), "ABCDEFGH") << text;
    }
}

TEST(PairingPhrase, IsTwoLowerCaseWordsWhateverTheCodesForm)
{
    // Pinned (SHA-256 of the label and the code, worked out apart from this code): the car side
    // shows the same phrases for these codes.
    EXPECT_EQ(PairingPhrase::phrase("ABCDEFGH"), "giddy lemon");
    EXPECT_EQ(PairingPhrase::phrase("23456789"), "grand iguana");
    EXPECT_EQ(PairingPhrase::phrase("abcd-efgh"), PairingPhrase::phrase("ABCDEFGH"));
    // The phrase ignores a tab inside the code, which PairingLink::code would refuse.
    EXPECT_EQ(PairingPhrase::phrase(" ab cd\tef-gh "), PairingPhrase::phrase("ABCDEFGH"));
    // No input is refused: an empty text, accented letters and bare hyphens still give two words.
    for (const char *code : {"23456789", "ZZZZZZZZ", "", "\xC3\xA9t\xC3\xA9", "----"}) {
        const std::string phrase = PairingPhrase::phrase(code);
        const std::size_t space = phrase.find(' ');
        // Must hold before the next search, since npos + 1 wraps to 0 and would start it again
        // from the beginning.
        ASSERT_NE(space, std::string::npos) << code;
        EXPECT_EQ(phrase.find(' ', space + 1), std::string::npos) << phrase;
        EXPECT_EQ(phrase.find_first_not_of("abcdefghijklmnopqrstuvwxyz "), std::string::npos)
            << phrase;
    }
}

} // namespace
