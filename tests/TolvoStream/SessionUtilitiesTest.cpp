/*
 * Checks two pure helpers of the session through tables of named cases. One turns a captured size
 * into the size to send; the other counts the candidate types in a session description for the
 * log. Neither holds state, so each case is a single call compared with its expected result.
 */
#include <gtest/gtest.h>

#include "TolvoStream/session/SendSize.h"
#include "TolvoStream/start/SdpCandidates.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;
using Size = sizes::Size;

struct SendSizeCase
{
    std::string name;
    Size captured;
    Size sent;
};

class SendSize : public testing::TestWithParam<SendSizeCase>
{};

TEST_P(SendSize, FitsInto1080pWithEvenSides)
{
    const Size &captured = GetParam().captured;
    EXPECT_EQ(sizes::sendSize(captured.width, captured.height), GetParam().sent);
}

// The smaller ratio decides: 2560x1600 is scaled by 1080/1600 to 1728x1080. Odd results go down to
// even: 1921x1081 gives a width of about 1919 and sends 1918. A side never falls below 2, a size
// that fits is not enlarged, and a side of zero or less gives 1280x720.
INSTANTIATE_TEST_SUITE_P(Cases,
                         SendSize,
                         testing::Values(SendSizeCase{"uhd", {3840, 2160}, {1920, 1080}},
                                         SendSizeCase{"sixteenByTen", {2560, 1600}, {1728, 1080}},
                                         SendSizeCase{"halfRoundsUp", {4096, 2160}, {1920, 1012}},
                                         SendSizeCase{"justAbove", {1921, 1081}, {1918, 1080}},
                                         SendSizeCase{"oddWidth", {1441, 900}, {1440, 900}},
                                         SendSizeCase{"justBelow", {1919, 1079}, {1918, 1078}},
                                         SendSizeCase{"unchanged", {1280, 720}, {1280, 720}},
                                         SendSizeCase{"tiny", {1, 1}, {2, 2}},
                                         SendSizeCase{"sliver", {100000, 1}, {1920, 2}},
                                         SendSizeCase{"noWidth", {0, 1080}, {1280, 720}},
                                         SendSizeCase{"negative", {1920, -1}, {1280, 720}}),
                         CaseName());

struct CandidateTypesCase
{
    std::string name;
    std::string sdp;
    std::string census;
};

class CandidateTypes : public testing::TestWithParam<CandidateTypesCase>
{};

// Types are listed in the order they first appear, each with its total, so a later host still adds
// to the first entry.
TEST_P(CandidateTypes, CountsEachTypeInTextOrder)
{
    EXPECT_EQ(sdpCandidates::typeCounts(GetParam().sdp), GetParam().census);
}

// The second host stands after the relay, which tells grouping by type from counting neighbours.
// The expected text is "host x2, relay x1".
const std::string twoHostsAndARelay =
    "v=0\r\n"
    "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n"
    "a=candidate:1 1 udp 2130706431 192.0.2.4 50000 typ host\r\n"
    "a=candidate:3 1 udp 16777215 203.0.113.9 3478 typ relay raddr 0.0.0.0 rport 0\r\n"
    "a=candidate:2 1 tcp 2130706430 192.0.2.4 9 typ host tcptype active\r\n";

std::string withLineFeeds(std::string text)
{
    std::erase(text, '\r');
    return text;
}

// A type is the word after the first typ of a line that begins as a candidate. Repeated spaces
// don't matter, U+2028 ends a line too, and a typ with nothing behind it counts as no type.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    CandidateTypes,
    testing::Values(
        CandidateTypesCase{"carriageReturns", twoHostsAndARelay, "host x2, relay x1"},
        CandidateTypesCase{"lineFeeds", withLineFeeds(twoHostsAndARelay), "host x2, relay x1"},
        CandidateTypesCase{"doubleSpaces",
                           "a=candidate:1  1 udp 1 10.0.0.1 9  typ  srflx",
                           "srflx x1"},
        CandidateTypesCase{"typLast", "a=candidate:1 1 udp 1 10.0.0.1 9 typ\r\n", ""},
        CandidateTypesCase{"noTyp", "a=candidate:1 1 udp 1 10.0.0.1 9 host\r\n", ""},
        CandidateTypesCase{"firstTypCounts",
                           "a=candidate:1 1 udp 1 10.0.0.1 9 typ prflx typ relay",
                           "prflx x1"},
        CandidateTypesCase{
            "unicodeLineSeparator",
            "a=candidate:1 1 udp 1 a 9 typ host\u2028a=candidate:2 1 udp 1 b 9 typ host",
            "host x2"},
        CandidateTypesCase{"notAtTheStartOfALine", "x a=candidate:1 1 udp 1 a 9 typ host", ""},
        CandidateTypesCase{"noCandidates", "v=0\r\nm=video 9 RTP 96\r\n", ""}),
    CaseName());

} // namespace
