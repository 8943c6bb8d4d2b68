/*
 * Checks both directions of the Mac link: building the text from an origin, an id, a 32-byte key
 * and an optional name, and reading such a text back into id, key and name. The building and
 * parsing tests share one fixed id and key, and plainLink, put together from them by hand, is both
 * the wanted output of the builder and raw material for the parser's tables. Table rows are parsed
 * against the hosts of the same origin. The last test takes the cleaning of names by itself.
 */
#include <numeric>

#include <gtest/gtest.h>

#include "TolvoKit/MacLink.h"
#include "core/Base64.h"
#include "support/CaseName.h"

namespace {

constexpr std::string_view origin = "https://pendrowel.example";
// 22 characters, the length newID gives, with both "-" and "_" among them so that the parser has
// to take the two signs of the URL-safe alphabet.
constexpr std::string_view id = "q5pY-3_kT0bWz9xLm2Hc4A";

Bytes macKey()
{
    // The bytes run from 1 to 32, all different, so a key that comes back shifted, reversed or
    // filled with one value cannot compare equal.
    Bytes key(32);
    std::iota(key.begin(), key.end(), std::uint8_t{1});
    return key;
}

std::string field(std::string_view bytes)
{
    return base64UrlEncode(asBytes(bytes));
}

const std::string keyField = base64UrlEncode(macKey());
// "A" and 150,000 combining accents: one character of 300,001 bytes.
const std::string hugeCharacter = [] {
    std::string text = "A";
    for (int i = 0; i < 150'000; ++i) {
        text += "\xCC\x81";
    }
    return text;
}();
// Needs keyField defined above it: strings at namespace scope in one source file are initialised
// in the order of their definitions.
const std::string plainLink = "https://pendrowel.example/l/" + std::string(id) + "#k=" + keyField;

TEST(MacLinkId, IsTwentyTwoUrlSafeCharactersAndFresh)
{
    const std::string first = MacLink::newID();
    ASSERT_EQ(first.size(), 22u);
    EXPECT_EQ(
        first.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos)
        << first;
    // A second call must differ from the first, which a constant of the right length and alphabet
    // would fail.
    EXPECT_NE(MacLink::newID(), first);
}

TEST(MacLinkText, CarriesTheKeyAndOnlyANonEmptyName)
{
    EXPECT_EQ(MacLink::link(origin, id, macKey(), std::nullopt), plainLink);
    // An empty name is written like an absent one, with no "&n=" at all.
    EXPECT_EQ(MacLink::link(origin, id, macKey(), ""), plainLink);
    // 32 bytes are 256 bits; at 6 bits a character that takes 43 characters when no padding is
    // written.
    EXPECT_EQ(keyField.size(), 43u);
    EXPECT_EQ(MacLink::link(origin, id, macKey(), "Studio Mac"),
              plainLink + "&n=" + field("Studio Mac"));
}

TEST(MacLinkText, NamesTheOriginsHostWithoutItsPort)
{
    // The host is put in lower case and ":8443" left out, in the link and in the set of hosts
    // alike. The parser compares against that set, so the two have to agree.
    const std::string text = MacLink::link("https://Pendrowel.Example:8443", id, macKey(), {});
    EXPECT_EQ(text, plainLink);
    EXPECT_EQ(MacLink::hosts("https://Pendrowel.Example:8443"),
              std::set<std::string>{"pendrowel.example"});

    // An IPv6 address keeps its brackets in the link, since its colons would otherwise read as a
    // port. Parsing the result shows that hosts() gives the address in the same form as the parser
    // sees it.
    const std::string onAddress = MacLink::link("https://[::1]:8443", id, macKey(), {});
    EXPECT_TRUE(onAddress.starts_with("https://[::1]/l/")) << onAddress;
    EXPECT_NE(MacLink::parse(onAddress, MacLink::hosts("https://[::1]:8443")), std::nullopt);
}

TEST(MacLinkText, CutsTheNameToFortyCharactersNotBytes)
{
    // 50 characters of three bytes are 150 bytes, and the first 120 must remain. A limit of 40
    // bytes would stop inside the 14th character, and one of 40 code points would keep only 20
    // characters.
    std::string name;
    for (int i = 0; i < 50; ++i) {
        name += "e\xCC\x81"; // e and a combining acute accent: one character, three bytes
    }
    const std::string text = MacLink::link(origin, id, macKey(), name);
    EXPECT_EQ(text, plainLink + "&n=" + field(name.substr(0, 40 * 3)));
}

TEST(MacLinkText, ThePhoneReadsBackWhatTheMacShows)
{
    const auto request =
        MacLink::parse(MacLink::link(origin, id, macKey(), "Studio Mac"), MacLink::hosts(origin));
    EXPECT_EQ(request, (MacLink::Request{std::string(id), macKey(), "Studio Mac"}));
}

struct ParseCase
{
    std::string name;
    std::string text;
    bool accepted;
    // Left out in rows that expect no name. Refused rows return before it is compared.
    std::optional<std::string> macName{};
};

class MacLinkParse : public testing::TestWithParam<ParseCase>
{};

TEST_P(MacLinkParse, AcceptsOnlyALinkToTheServiceWithIdAndKey)
{
    const ParseCase &c = GetParam();
    const std::optional<MacLink::Request> request = MacLink::parse(c.text, MacLink::hosts(origin));
    if (!c.accepted) {
        EXPECT_EQ(request, std::nullopt) << c.text;
        return;
    }
    // Stops the test here when there is no request, because the lines below dereference it.
    ASSERT_NE(request, std::nullopt) << c.text;
    EXPECT_EQ(request->id, id);
    EXPECT_EQ(request->macKey, macKey());
    EXPECT_EQ(request->name, c.macName);
}

// A well-formed key of the right length but other bytes, so a row holding two keys shows which of
// them was taken.
const std::string otherKey = base64UrlEncode(Bytes(32, 0xEE));
const std::string base = "https://pendrowel.example/l/" + std::string(id);

// Fragment rules these rows fix: escapes are decoded before the fields are split, so "k%3D" gives
// "k="; the last key with a value wins; empty pieces and leading "=" are passed over. A bad name
// never costs the link: one that is not base64url, not UTF-8 or only controls reads as no name.
// The huge character goes although "Studio" and it make just seven characters, so the limit of
// forty is not the only one.
INSTANTIATE_TEST_SUITE_P(
    Accepted,
    MacLinkParse,
    testing::Values(
        ParseCase{"plain", plainLink, true},
        ParseCase{"whiteSpaceAround", " \xC2\xA0\n" + plainLink + "\t\r\n\xC2\x85", true},
        ParseCase{"capitalSchemeAndHost",
                  "HTTPS://PENDROWEL.EXAMPLE/l/" + std::string(id) + "#k=" + keyField,
                  true},
        ParseCase{"withPort",
                  "https://pendrowel.example:8443/l/" + std::string(id) + "#k=" + keyField,
                  true},
        ParseCase{"userInfoAndQueryIgnored",
                  "https://someone@pendrowel.example/l/" + std::string(id)
                      + "?from=qr#k=" + keyField,
                  true},
        ParseCase{"escapedPath",
                  "https://pendrowel.example/%6C/" + std::string(id) + "#k=" + keyField,
                  true},
        ParseCase{"secondKeyCounts", base + "#k=" + otherKey + "&k=" + keyField, true},
        ParseCase{"laterKeyWithoutValuePassedOver", base + "#k=" + keyField + "&k=", true},
        ParseCase{"emptyPiecesAndLeadingEqualsSkipped", base + "#&&==k=" + keyField + "&x&", true},
        ParseCase{"escapedFragment", base + "#k%3D" + keyField, true},
        ParseCase{"name", plainLink + "&n=" + field("Studio"), true, "Studio"},
        ParseCase{"nameKeepsItsSpaces", plainLink + "&n=" + field(" Studio "), true, " Studio "},
        ParseCase{"lineBreakInNameDropped", plainLink + "&n=" + field("Stu\ndio"), true, "Studio"},
        ParseCase{"nameCutToForty",
                  plainLink + "&n=" + field(std::string(45, 'm')),
                  true,
                  std::string(40, 'm')},
        ParseCase{"nameOfOneHugeCharacterDropped",
                  plainLink + "&n=" + field("Studio" + hugeCharacter),
                  true,
                  "Studio"},
        ParseCase{"nameBeforeKey",
                  base + "#n=" + field("Studio") + "&k=" + keyField,
                  true,
                  "Studio"},
        ParseCase{"emptyNameField", plainLink + "&n=", true},
        ParseCase{"nameNotBase64Url", plainLink + "&n=St*dio", true},
        ParseCase{"nameNotUtf8", plainLink + "&n=" + field("\xC3\x28"), true},
        ParseCase{"nameOfControlsOnly", plainLink + "&n=" + field("\x01\x02\r\n"), true}),
    CaseName());

// Each row spoils one thing. The key of 31 bytes encodes to 42 characters and that of 33 to 44,
// while the "*" row keeps 43, so there the alphabet decides and not the length. In
// "hostAsUserInfo" the text before "@" looks right, but the host is what follows it. A broken
// escape in the unrelated field x refuses the whole link, unlike a bad name.
INSTANTIATE_TEST_SUITE_P(
    Refused,
    MacLinkParse,
    testing::Values(
        ParseCase{"empty", "", false},
        ParseCase{"anotherHost",
                  "https://pendrowel.example.net/l/" + std::string(id) + "#k=" + keyField,
                  false},
        ParseCase{"hostAsUserInfo",
                  "https://pendrowel.example@evil.example/l/" + std::string(id) + "#k=" + keyField,
                  false},
        ParseCase{"http",
                  "http://pendrowel.example/l/" + std::string(id) + "#k=" + keyField,
                  false},
        ParseCase{"ownScheme",
                  "pendrowel://pendrowel.example/l/" + std::string(id) + "#k=" + keyField,
                  false},
        ParseCase{"noHost", "https:/l/" + std::string(id) + "#k=" + keyField, false},
        ParseCase{"otherPath",
                  "https://pendrowel.example/p/" + std::string(id) + "#k=" + keyField,
                  false},
        ParseCase{"idOf21",
                  "https://pendrowel.example/l/" + std::string(id.substr(1)) + "#k=" + keyField,
                  false},
        ParseCase{"idOf23",
                  "https://pendrowel.example/l/" + std::string(id) + "A#k=" + keyField,
                  false},
        ParseCase{"idWithFullStop",
                  "https://pendrowel.example/l/q5pY.3_kT0bWz9xLm2Hc4A#k=" + keyField,
                  false},
        ParseCase{"idWithEquals",
                  "https://pendrowel.example/l/q5pY=3_kT0bWz9xLm2Hc4A#k=" + keyField,
                  false},
        ParseCase{"noFragment", base, false},
        ParseCase{"noKey", base + "#n=" + field("Studio"), false},
        ParseCase{"keyWithoutValue", base + "#k=", false},
        ParseCase{"keyOf31", base + "#k=" + base64UrlEncode(Bytes(31, 1)), false},
        ParseCase{"keyOf33", base + "#k=" + base64UrlEncode(Bytes(33, 1)), false},
        ParseCase{"keyNotBase64Url", base + "#k=" + keyField.substr(1) + "*", false},
        ParseCase{"spaceInside", base + " #k=" + keyField, false},
        ParseCase{"brokenEscape", base + "#k=" + keyField + "&x=%G1", false},
        ParseCase{"badPort",
                  "https://pendrowel.example:84x3/l/" + std::string(id) + "#k=" + keyField,
                  false}),
    CaseName());

TEST(MacLinkClean, IsTheNameRuleOfTheLink)
{
    EXPECT_EQ(MacLink::clean(std::nullopt), std::nullopt);
    // Spaces at the ends go here, whereas the parser keeps them in a name it reads from a link.
    EXPECT_EQ(MacLink::clean("  Studio\n "), "Studio");
    // Once the controls and outer spaces are gone nothing is left, and that is given as no name,
    // not as an empty one.
    EXPECT_EQ(MacLink::clean(" \t\x01\x7F "), std::nullopt);
    // Trimming has to follow the cut: the first forty characters are 39 letters and a space, and
    // that space must not stay at the end.
    EXPECT_EQ(MacLink::clean(std::string(39, 'a') + " bcdef"), std::string(39, 'a'));
}

} // namespace
