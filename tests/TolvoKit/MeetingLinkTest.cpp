/*
 * Checks how a meeting service is recognised from a link and how such a link is found in free
 * text. The first tables give provider one URL each and vary the host and the scheme. The reading
 * table then sends the same text through readUri and provider, so that a refusal can be traced
 * either to a text that does not read or to a host or user part that provider turns down. The last
 * table covers find, which goes through several texts, some of them absent, and returns the first
 * link with a known service.
 */
#include <gtest/gtest.h>

#include "TolvoKit/MeetingLink.h"
#include "TolvoKit/UriReference.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

struct ProviderCase
{
    std::string name;
    std::string link;
    // None means that the link is not recognised, whether it is malformed or just foreign.
    std::optional<std::string> service;
};

class MeetingLinkProvider : public testing::TestWithParam<ProviderCase>
{};

TEST_P(MeetingLinkProvider, RecognisesHttpsLinksOnTheServicesHosts)
{
    EXPECT_EQ(MeetingLink::provider(GetParam().link), GetParam().service) << GetParam().link;
}

// One row for each known host. The two Teams hosts are separate entries that give the same service
// name.
INSTANTIATE_TEST_SUITE_P(
    Services,
    MeetingLinkProvider,
    testing::Values(
        ProviderCase{"googleMeet", "https://meet.google.com/abc-defg-hij", "Google Meet"},
        ProviderCase{"zoom", "https://zoom.us/j/123?pwd=x", "Zoom"},
        ProviderCase{"teamsBusiness",
                     "https://teams.microsoft.com/l/meetup-join/1",
                     "Microsoft Teams"},
        ProviderCase{"teamsHome", "https://teams.live.com/meet/1", "Microsoft Teams"},
        ProviderCase{"webex", "https://webex.com/meet/x", "Webex"},
        ProviderCase{"gong", "https://gong.io/call", "Gong"},
        ProviderCase{"whereby", "https://whereby.com/room", "Whereby"},
        ProviderCase{"around", "https://around.co/r/x", "Around"}),
    CaseName());

// There are two kinds of host. Zoom and Webex are domains, which also match subdomains at any
// depth, as in "a.b.webex.com"; Google Meet and Teams are exact hosts, where neither a subdomain
// nor the parent counts. A domain matches only at a dot, so "evilzoom.us" fails although it ends
// in "zoom.us", and it must be the end of the host, so "zoom.us.other" fails too. Letter case and
// port make no difference.
INSTANTIATE_TEST_SUITE_P(
    Hosts,
    MeetingLinkProvider,
    testing::Values(
        ProviderCase{"subdomainOfADomainRow", "https://us02web.zoom.us/j/1", "Zoom"},
        ProviderCase{"deeperSubdomain", "https://a.b.webex.com/meet/x", "Webex"},
        ProviderCase{"subdomainOfAnExactHost", "https://x.meet.google.com/abc", std::nullopt},
        ProviderCase{"parentOfAnExactHost", "https://google.com/abc", std::nullopt},
        ProviderCase{"subdomainOfATeamsHost", "https://x.teams.microsoft.com/l/1", std::nullopt},
        ProviderCase{"anotherTeamsMiddle", "https://teams.other.com/l/1", std::nullopt},
        ProviderCase{"knownDomainFollowedByMore", "https://zoom.us.other/j/1", std::nullopt},
        ProviderCase{"knownExactHostFollowedByMore",
                     "https://meet.google.com.other/x",
                     std::nullopt},
        ProviderCase{"knownDomainAsASuffixOfAWord", "https://evilzoom.us/j/1", std::nullopt},
        ProviderCase{"dotsAreLiteral", "https://meetxgoogle.com/abc", std::nullopt},
        ProviderCase{"capitalHost", "https://ZOOM.US/j/1", "Zoom"},
        ProviderCase{"port", "https://zoom.us:443/j/1", "Zoom"}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    Schemes,
    MeetingLinkProvider,
    testing::Values(ProviderCase{"httpOnAKnownHost", "http://meet.google.com/abc", std::nullopt},
                    ProviderCase{"capitalScheme", "HTTPS://meet.google.com/abc", "Google Meet"},
                    ProviderCase{"mixedCaseScheme", "HtTpS://zoom.us/j/1", "Zoom"},
                    ProviderCase{"noScheme", "zoom.us/j/1", std::nullopt},
                    ProviderCase{"noAuthority", "https:zoom.us/j/1", std::nullopt},
                    ProviderCase{"emptyHost", "https:///j/1", std::nullopt},
                    ProviderCase{"empty", "", std::nullopt}),
    CaseName());

// The one reading of URL components that provider shares with the link texts, settled where
// readers disagree. `host` none: the text does not read at all.
struct ReadingCase
{
    std::string name;
    std::string text;
    std::optional<std::string> host;
    // Whether an "@" stands in the authority, even with nothing before it. Stays false where the
    // text does not read.
    bool userInfo;
    std::optional<std::string> service;
};

class UriReading : public testing::TestWithParam<ReadingCase>
{};

TEST_P(UriReading, IsSettledForMeetingLinks)
{
    const ReadingCase &c = GetParam();
    const std::optional<UriReference> uri = readUri(c.text);
    // A text that does not read and one that reads without a host both come out as none here.
    EXPECT_EQ(uri ? uri->host : std::nullopt, c.host) << c.text;
    EXPECT_EQ(uri && uri->hasUserInfo, c.userInfo) << c.text;
    EXPECT_EQ(MeetingLink::provider(c.text), c.service) << c.text;
}

// One bad character or escape anywhere, even late in the path, makes the whole text unreadable.
// Escapes in the host are decoded before it is compared: "zoo%6D.us" becomes "zoom.us" and is
// known, while "zoom.us%0A" gains a line break and is not, so the comparison must cover the entire
// host. A trailing dot is kept and therefore matches nothing. An "@" in the path is no user part.
// An IPv6 address is given without its brackets.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    UriReading,
    testing::Values(
        ReadingCase{"lonePercent", "https://zoom.us/j/1%", std::nullopt, false, std::nullopt},
        ReadingCase{"brokenEscape", "https://zoom.us/j/1%4", std::nullopt, false, std::nullopt},
        ReadingCase{"percentNotHex", "https://zoom.us/j/%zz", std::nullopt, false, std::nullopt},
        ReadingCase{"escapedPath", "https://zoom.us/j/%41", "zoom.us", false, "Zoom"},
        ReadingCase{"escapedHostDecodes", "https://zoo%6D.us/j/1", "zoom.us", false, "Zoom"},
        ReadingCase{"escapedLineBreakAfterHost",
                    "https://zoom.us%0A/j/1",
                    "zoom.us\n",
                    false,
                    std::nullopt},
        ReadingCase{"escapeNotUtf8", "https://zoom.us/j/%FF", std::nullopt, false, std::nullopt},
        ReadingCase{"emptyUser", "https://@zoom.us/j/1", "zoom.us", true, std::nullopt},
        ReadingCase{"emptyUserAndPassword", "https://:@zoom.us/j/1", "zoom.us", true, std::nullopt},
        ReadingCase{"user", "https://someone@zoom.us/j/1", "zoom.us", true, std::nullopt},
        ReadingCase{"userAndPassword",
                    "https://a:b@meet.google.com/x",
                    "meet.google.com",
                    true,
                    std::nullopt},
        ReadingCase{"atInThePathOnly", "https://zoom.us/j/a@b", "zoom.us", false, "Zoom"},
        ReadingCase{"trailingDotOnADomain",
                    "https://zoom.us./j/1",
                    "zoom.us.",
                    false,
                    std::nullopt},
        ReadingCase{"trailingDotOnAnExactHost",
                    "https://meet.google.com./abc",
                    "meet.google.com.",
                    false,
                    std::nullopt},
        ReadingCase{"nonAsciiInThePath",
                    "https://zoom.us/j/caf\xC3\xA9",
                    std::nullopt,
                    false,
                    std::nullopt},
        ReadingCase{"nonAsciiHost",
                    "https://z\xC3\xB6om.us/j/1",
                    std::nullopt,
                    false,
                    std::nullopt},
        ReadingCase{"noBreakSpaceInside",
                    "https://zoom.us/j/1\xC2\xA0x",
                    std::nullopt,
                    false,
                    std::nullopt},
        ReadingCase{"brace", "https://zoom.us/j/{1}", std::nullopt, false, std::nullopt},
        ReadingCase{"bar", "https://zoom.us/j/1|2", std::nullopt, false, std::nullopt},
        ReadingCase{"portNotDigits", "https://zoom.us:x/j/1", std::nullopt, false, std::nullopt},
        ReadingCase{"ipLiteral", "https://[::1]/j/1", "::1", false, std::nullopt}),
    CaseName());

struct FindCase
{
    std::string name;
    // Searched in this order. An absent text is skipped and does not end the search.
    std::vector<std::optional<std::string>> texts;
    std::optional<std::string> link;
};

class MeetingLinkFind : public testing::TestWithParam<FindCase>
{};

TEST_P(MeetingLinkFind, GivesTheFirstRecognisedLink)
{
    EXPECT_EQ(MeetingLink::find(GetParam().texts), GetParam().link);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    MeetingLinkFind,
    testing::Values(
        FindCase{"linkInNotesPastAForeignOne",
                 {std::nullopt,
                  "Room 4, see https://example.com/rooms/4",
                  "Agenda attached (join: https://zoom.us/j/123)."},
                 "https://zoom.us/j/123"},
        FindCase{"firstTextFirst",
                 {"https://meet.google.com/abc", "https://zoom.us/j/1"},
                 "https://meet.google.com/abc"},
        FindCase{"secondMatchInOneText",
                 {"https://example.com/a https://zoom.us/j/2 https://zoom.us/j/3"},
                 "https://zoom.us/j/2"},
        FindCase{"closingPunctuationRepeated",
                 {"at https://zoom.us/j/1);,.;"},
                 "https://zoom.us/j/1"},
        FindCase{"noBreakSpaceEndsTheLink",
                 {"https://zoom.us/j/123\xC2\xA0see you there"},
                 "https://zoom.us/j/123"},
        FindCase{"lineSeparatorEndsTheLink",
                 {"https://zoom.us/j/123\xE2\x80\xA8next line"},
                 "https://zoom.us/j/123"},
        FindCase{"angleBrackets", {"<https://zoom.us/j/1>"}, "https://zoom.us/j/1"},
        FindCase{"quotes",
                 {"href=\"https://zoom.us/j/1\" or 'https://zoom.us/j/2'"},
                 "https://zoom.us/j/1"},
        FindCase{"capitalsKeptAsWritten", {"HTTPS://ZOOM.US/j/1"}, "HTTPS://ZOOM.US/j/1"},
        FindCase{"httpOnly", {"http://zoom.us/j/1"}, std::nullopt},
        FindCase{"foreignOnly", {"https://example.com/x", std::nullopt}, std::nullopt},
        FindCase{"onlyPunctuation", {"https://)"}, std::nullopt},
        FindCase{"noTexts", {}, std::nullopt}),
    CaseName());

} // namespace
