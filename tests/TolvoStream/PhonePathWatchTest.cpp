/*
 * Feeds a PhonePathWatch sequences of relayed and direct readings, then checks which ICE
 * candidates it adds and what it logs or tells the user. The fixture hands the watch a settable
 * interface list and callbacks that record into plain lists. A case first sets up the hotspot
 * address and the phone's offer if it has them, then gives its readings in order and compares the
 * recorded lists with the expected ones.
 */
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TolvoStream/session/PhonePathWatch.h"
#include "TolvoStream/start/PhoneHub.h"
#include "support/CaseName.h"
#include "support/SessionFakes.h"

namespace {

using testCases::PrintTo;

// One statistics reading each, relayed or direct.
struct PhoneCase
{
    std::string name;
    bool phoneOffered;
    bool onHotspot;
    std::vector<bool> relayed;
    std::vector<std::string> retries; // the candidates added, in order
    std::vector<std::string> said; // log lines and notices about the phone's path
};

class PhonePath : public testing::TestWithParam<PhoneCase>
{
protected:
    FixedInterfaces interfaces;
    std::vector<rtc::IceCandidate> added;
    std::vector<std::string> said;
    // Declared after the interfaces and both lists, since members are built in declaration order
    // and this one is handed the interfaces and writes to the lists through its callbacks.
    PhonePathWatch watch{
        interfaces,
        {.addCandidate = [this](const rtc::IceCandidate &candidate) { added.push_back(candidate); },
         .log = [this](std::string_view message) { said.push_back("log " + std::string(message)); },
         .notice =
             [this](std::string_view notice) {
                 said.push_back("notice " + std::string(notice));
             }}};
};

TEST_P(PhonePath, IsRetriedEveryTenSecondsWhileOnTheRelay)
{
    const PhoneCase &phone = GetParam();
    if (phone.onHotspot) {
        // 172.20.10.x is the subnet an iPhone hotspot gives out, so this address puts the computer
        // on it.
        interfaces.list = {{"wlan0", std::array<std::uint8_t, 4>{172, 20, 10, 3}}};
    }
    if (phone.phoneOffered) {
        watch.offered("0");
    }
    for (const bool relayed : phone.relayed) {
        watch.follow(relayed ? "relay (udp)" : "through your iPhone");
    }

    std::vector<std::string> retries;
    for (const rtc::IceCandidate &candidate : added) {
        // The mid is the one passed to offered(), so a retry lands in the media section of that
        // offer.
        EXPECT_EQ(candidate.mid, std::optional<std::string>("0"));
        EXPECT_EQ(candidate.mlineIndex, 0);
        retries.push_back(candidate.sdp);
    }
    EXPECT_EQ(retries, phone.retries);
    EXPECT_EQ(said, phone.said);
}

const std::string offHotspot = "log on the relay; this computer is no longer on an iPhone's "
                               "hotspot. Trying again every 10 seconds";
const std::string onHotspot =
    "log on the relay; this computer is still on the iPhone's hotspot, so the "
    "phone stopped carrying it (locked, or Pendrowel not in front). Trying "
    "again every 10 seconds";
const std::string leftNotice =
    "notice Your computer left your iPhone's hotspot, so Display is using the "
    "relay. Rejoin the hotspot for the direct connection.";

// Three relayed readings bring two retries and five bring three, which fits one on every other
// reading from the first. The log line takes three relayed readings in a row and comes once: true,
// true, false, true stays silent.
INSTANTIATE_TEST_SUITE_P(
    PhonePathWatch,
    PhonePath,
    testing::Values(
        PhoneCase{"ThreeRelayedThenBack",
                  true,
                  false,
                  {true, true, true, false},
                  {PhoneHub::retry(1), PhoneHub::retry(2)},
                  {offHotspot, leftNotice, "log on the path through the phone again"}},
        PhoneCase{"StillOnTheHotspot",
                  true,
                  true,
                  {true, true, true, true, true},
                  {PhoneHub::retry(1), PhoneHub::retry(2), PhoneHub::retry(3)},
                  {onHotspot}},
        PhoneCase{"BackBeforeThreeSaysNothing",
                  true,
                  false,
                  {true, true, false, true},
                  {PhoneHub::retry(1), PhoneHub::retry(2)},
                  {}},
        PhoneCase{"WithoutThePhonesPath", false, false, {true, true, true, false}, {}, {}}),
    CaseName());

} // namespace
