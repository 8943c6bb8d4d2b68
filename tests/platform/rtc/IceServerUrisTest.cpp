#include <gtest/gtest.h>

#include "platform/rtc/IceServerUris.h"
#include "support/CaseName.h"
#include "support/TurkishLocale.h"

using namespace rtc;

namespace {

using testCases::PrintTo;

TEST(IceServerUris, FirstStunBecomesTheStunServerAndEveryTurnWithCredentialsIsKept)
{
    const std::vector<IceServer> servers = {
        {{"stun:stun.example:3478", "stun:second.example:3478"}, std::nullopt, std::nullopt},
        {{"turn:turn.example:3478?transport=udp", "turns:turn.example:443?transport=tcp"},
         "user",
         "pass"},
        {{"turn:no-credentials.example:3478"}, std::nullopt, std::nullopt},
        {{"turn:only-user.example:3478"}, "user", std::nullopt},
        {{"stun:[2001:db8::1]:3478"}, std::nullopt, std::nullopt},
    };
    const IceServerUris uris = toIceServerUris(servers);
    EXPECT_EQ(uris.stunServer, "stun://stun.example:3478");
    EXPECT_EQ(uris.turnServers,
              (std::vector<std::string>{"turn://user:pass@turn.example:3478?transport=udp",
                                        "turns://user:pass@turn.example:443?transport=tcp"}));
}

// Qt runs the program under the environment's locale; the URIs must not depend on it.
TEST(IceServerUris, SchemeAndEscapesAreTheSameUnderASingleByteLocale)
{
    const TurkishLocale turkish;
    if (!turkish.active()) {
        GTEST_SKIP() << "no " << TurkishLocale::name << " locale on this system";
    }
    const IceServerUris uris = toIceServerUris({{{"TURNS:h.example"},
                                                 "\xC3\xA7"
                                                 "ar",
                                                 "Ii"}});
    EXPECT_EQ(uris.turnServers, std::vector<std::string>{"turns://%C3%A7ar:Ii@h.example:5349"});
}

struct TurnCase
{
    const char *name;
    const char *url;
    const char *username;
    const char *credential;
    const char *expected; // empty: left out
};

class TurnUri : public testing::TestWithParam<TurnCase>
{};

TEST_P(TurnUri, IsWrittenAsWebrtcbinReadsIt)
{
    const TurnCase &c = GetParam();
    const IceServerUris uris = toIceServerUris({{{c.url}, c.username, c.credential}});
    if (std::string(c.expected).empty()) {
        EXPECT_TRUE(uris.turnServers.empty());
    } else {
        ASSERT_EQ(uris.turnServers.size(), 1u);
        EXPECT_EQ(uris.turnServers[0], c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    TurnUri,
    testing::Values(
        TurnCase{"escapedCredentials",
                 "turn:h.example:3478",
                 "1700000000:car@home",
                 "a/b+c=d:e",
                 "turn://1700000000%3Acar%40home:a%2Fb%2Bc%3Dd%3Ae@h.example:3478"},
        TurnCase{"defaultTurnPort", "turn:h.example", "u", "p", "turn://u:p@h.example:3478"},
        TurnCase{"defaultTurnsPort",
                 "turns:h.example?transport=tcp",
                 "u",
                 "p",
                 "turns://u:p@h.example:5349?transport=tcp"},
        TurnCase{"bracketedIpv6",
                 "turn:[2001:db8::1]:3478",
                 "u",
                 "p",
                 "turn://u:p@[2001:db8::1]:3478"},
        TurnCase{"bareIpv6GetsBrackets",
                 "turn:2001:db8::1",
                 "u",
                 "p",
                 "turn://u:p@[2001:db8::1]:3478"},
        TurnCase{"upperCaseScheme", "TURN:h.example:3478", "u", "p", "turn://u:p@h.example:3478"},
        TurnCase{"portNotANumber", "turn:h.example:abc", "u", "p", ""},
        TurnCase{"emptyHost", "turn::3478", "u", "p", ""},
        TurnCase{"otherScheme", "http://h.example", "u", "p", ""},
        TurnCase{"unclosedBracket", "turn:[2001:db8::1:3478", "u", "p", ""}),
    CaseName());

} // namespace
