/*
 * Checks PhoneHub's decisions about addresses and session descriptions, mostly as tables of input
 * and expected result. The addresses come from a fixed list and the settings from an in-memory
 * store, so the machine's network and stored defaults do not matter, except in the one test that
 * reads the real interfaces. The session description tests share one rule: lines end in CRLF, and
 * a lone line feed does not separate them.
 */
#include <gtest/gtest.h>

#include "TolvoStream/start/PhoneHub.h"
#include "core/Lines.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/network/SystemInterfaceAddresses.h"
#include "support/CaseName.h"

namespace {

using network::InterfaceAddress;
using testCases::PrintTo;

// Returns a fixed list in place of the machine's. No value means the list could not be read, which
// is distinct from a list that is empty; neither counts as being on the hotspot.
class ListedAddresses final : public network::InterfaceAddresses
{
public:
    explicit ListedAddresses(std::optional<std::vector<InterfaceAddress>> listed)
        : m_listed(std::move(listed))
    {}

    std::optional<std::vector<InterfaceAddress>> read() const override { return m_listed; }

private:
    std::optional<std::vector<InterfaceAddress>> m_listed;
};

InterfaceAddress ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return {"en0", std::array<std::uint8_t, 4>{a, b, c, d}};
}

// An interface entry without an IPv4 address, which the range check has to pass over.
const InterfaceAddress ipv6{"en0", std::nullopt};

struct HotspotCase
{
    std::string name;
    std::optional<std::vector<InterfaceAddress>> addresses;
    bool onHotspot;
};

class Hotspot : public testing::TestWithParam<HotspotCase>
{};

TEST_P(Hotspot, IsAnAddressIn172_20_10_0Slash28)
{
    EXPECT_EQ(PhoneHub::onHotspot(ListedAddresses(GetParam().addresses)), GetParam().onHotspot);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    Hotspot,
    testing::Values(
        HotspotCase{"lastOfTheRange", std::vector{ipv4(127, 0, 0, 1), ipv4(172, 20, 10, 15)}, true},
        HotspotCase{"firstOfTheRange", std::vector{ipv4(172, 20, 10, 0)}, true},
        HotspotCase{"justPastTheRange", std::vector{ipv4(172, 20, 10, 16)}, false},
        HotspotCase{"anotherSubnet", std::vector{ipv4(172, 20, 11, 2)}, false},
        HotspotCase{"ipv6Only", std::vector{ipv6}, false},
        HotspotCase{"emptyList", std::vector<InterfaceAddress>{}, false},
        HotspotCase{"unreadableList", std::nullopt, false}),
    CaseName());

TEST(PhoneHub, TheMachinesOwnListHoldsLoopback)
{
    const auto addresses = network::SystemInterfaceAddresses().read();
    ASSERT_TRUE(addresses);
    // Compares the IPv4 part alone, because ipv4() fills in "en0" as the name and the real
    // loopback interface is called something else.
    EXPECT_NE(std::ranges::find(*addresses, ipv4(127, 0, 0, 1).ipv4, &InterfaceAddress::ipv4),
              addresses->end());
}

// The line as it reads while no address is stored, so it includes the default address that
// unusable stored values fall back to.
constexpr std::string_view offered =
    "a=candidate:4747 1 udp 2130706431 198.51.100.1 47800 typ host generation 0";

// The break goes between lines only. A list must end with an empty string for the text to end in
// CRLF.
std::string crlf(const std::vector<std::string> &lines)
{
    return joinWith(lines, "\r\n");
}

struct OfferingCase
{
    std::string name;
    std::string sdp;
    std::string offering;
};

class Offering : public testing::TestWithParam<OfferingCase>
{};

TEST_P(Offering, AddsTheHostCandidateToTheFirstSection)
{
    const auto defaults = UserDefaults::inMemory();
    EXPECT_EQ(PhoneHub::offering(GetParam().sdp, *defaults), GetParam().offering);
}

// Two sections, both with candidates, to show that only the first is changed. The new line belongs
// at index 5, after the srflx candidate at index 4 and before the rtpmap line; the video section
// stays as it is.
const std::vector<std::string> audioThenVideo = {
    "v=0",
    "m=audio 9 UDP/TLS/RTP/SAVPF 111",
    "a=mid:0",
    "a=candidate:1 1 udp 2130706431 192.0.2.4 50000 typ host",
    "a=candidate:2 1 udp 1694498815 203.0.113.9 50000 typ srflx",
    "a=rtpmap:111 opus/48000/2",
    "m=video 9 UDP/TLS/RTP/SAVPF 96",
    "a=candidate:1 2 udp 2130706431 192.0.2.4 50002 typ host",
    "",
};

// Takes the lines by value, so the shared list stays unchanged for the other cases.
std::vector<std::string> inserted(std::vector<std::string> lines, std::size_t at)
{
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::string(offered));
    return lines;
}

// Without candidates the new line follows the media line directly, and without a media section the
// text comes back unchanged. The two line feed cases each count as a single line: one begins with
// "v=0" and so has no media section, the other begins with "m=" and gets the candidate after its
// whole text.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    Offering,
    testing::Values(
        OfferingCase{"afterTheLastCandidateOfTheFirstSection",
                     crlf(audioThenVideo),
                     crlf(inserted(audioThenVideo, 5))},
        OfferingCase{"rightAfterTheMediaLineWithoutCandidates",
                     crlf({"v=0", "m=video 9 RTP 96", "a=mid:0", ""}),
                     crlf({"v=0", "m=video 9 RTP 96", std::string(offered), "a=mid:0", ""})},
        OfferingCase{
            "lastLineOfTheOnlySection",
            crlf({"m=video 9 RTP 96", "a=candidate:1 1 udp 1 a 9 typ host"}),
            crlf({"m=video 9 RTP 96", "a=candidate:1 1 udp 1 a 9 typ host", std::string(offered)})},
        OfferingCase{"noMediaSection", crlf({"v=0", "s=-", ""}), crlf({"v=0", "s=-", ""})},
        OfferingCase{"lineFeedsAreOneLine",
                     "v=0\nm=video 9 RTP 96\na=mid:0\n",
                     "v=0\nm=video 9 RTP 96\na=mid:0\n"},
        OfferingCase{"lineFeedsBeginningWithMedia",
                     "m=video 9 RTP 96\na=mid:0\n",
                     "m=video 9 RTP 96\na=mid:0\n\r\n" + std::string(offered)}),
    CaseName());

struct AddressCase
{
    std::string name;
    DefaultsValue stored;
    std::string address;
};

class StoredAddress : public testing::TestWithParam<AddressCase>
{};

// The address is put into the candidate line as it stands, so a space would shift the fields after
// it and a line break would start a line of its own.
TEST_P(StoredAddress, IsUsedOnlyWhenItCannotAddALine)
{
    const auto defaults = UserDefaults::inMemory();
    defaults->set(PhoneHub::addressKey, GetParam().stored);
    EXPECT_EQ(PhoneHub::offeredAddress(*defaults), GetParam().address);
    // Goes through offering() as well, to show that the line it builds uses the checked address
    // and not the stored one.
    const std::string offering = PhoneHub::offering("m=video 9 RTP 96", *defaults);
    EXPECT_EQ(offering,
              "m=video 9 RTP 96\r\na=candidate:4747 1 udp 2130706431 " + GetParam().address
                  + " 47800 typ host generation 0");
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    StoredAddress,
    testing::Values(AddressCase{"ipv4", std::string("172.20.10.2"), "172.20.10.2"},
                    AddressCase{"ipv6", std::string("fe80::1"), "fe80::1"},
                    AddressCase{"hostName", std::string("phone-hub.local"), "phone-hub.local"},
                    AddressCase{"lineBreak",
                                std::string("10.0.0.1 47800 typ host\r\na=candidate:x"),
                                "198.51.100.1"},
                    AddressCase{"space", std::string("10.0.0.1 "), "198.51.100.1"},
                    AddressCase{"tab", std::string("10.0.0.1\t"), "198.51.100.1"},
                    AddressCase{"nonAscii", std::string("h\xC3\xA9te"), "198.51.100.1"},
                    AddressCase{"empty", std::string(), "198.51.100.1"},
                    AddressCase{"tooLong", std::string(254, 'a'), "198.51.100.1"},
                    AddressCase{"notText", 42.0, "198.51.100.1"}),
    CaseName());

TEST(PhoneHub, RetriesCountTheFoundationUpInSteps)
{
    EXPECT_EQ(PhoneHub::remoteCandidate(),
              "candidate:4748 1 udp 2130706431 172.20.10.1 47801 typ host generation 0");
    EXPECT_EQ(PhoneHub::retry(0), PhoneHub::remoteCandidate());
    // Each retry adds 2 to the foundation: 4748 + 2 × 3 = 4754. The numbers stay even and so never
    // meet the 4747 of the offered candidate.
    EXPECT_EQ(PhoneHub::retry(3),
              "candidate:4754 1 udp 2130706431 172.20.10.1 47801 typ host generation 0");
    // 4748 + 2 × 4294967295 = 8589939338 needs more than 32 bits; in 32-bit arithmetic it would
    // wrap round to 4746.
    EXPECT_EQ(PhoneHub::retry(0xFFFFFFFF),
              "candidate:8589939338 1 udp 2130706431 172.20.10.1 47801 typ host generation 0");
}

// No value means that there is no mid line, while an empty string means a line with nothing after
// the colon.
struct MidCase
{
    std::string name;
    std::string sdp;
    std::optional<std::string> mid;
};

class Mid : public testing::TestWithParam<MidCase>
{};

TEST_P(Mid, IsTheFirstMidLine)
{
    EXPECT_EQ(PhoneHub::mid(GetParam().sdp), GetParam().mid);
}

// With two mid lines the first wins. In the last case the text is one line that begins with "v=0",
// so the "a=mid:" inside it is not at the start of a line and is not found.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    Mid,
    testing::Values(MidCase{"first", "v=0\r\na=mid:0\r\na=mid:1\r\n", "0"},
                    MidCase{"named", "m=video 9 RTP 96\r\na=mid:video\r\n", "video"},
                    MidCase{"empty", "a=mid:\r\n", ""},
                    MidCase{"none", "v=0\r\nm=video 9 RTP 96\r\n", std::nullopt},
                    MidCase{"lineFeedsOnlyAtTheStart", "v=0\na=mid:0\n", std::nullopt}),
    CaseName());

} // namespace
