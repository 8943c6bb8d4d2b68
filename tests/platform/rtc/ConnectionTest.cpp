#include <iostream>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "RtcSender.h"
#include "harness/ReceiverHarness.h"
#include "harness/RunTask.h"
#include "platform/rtc/DataChannel.h"
#include "support/CaseName.h"

using namespace rtc;

namespace {

using testCases::PrintTo;

class Connection : public testing::Test
{
protected:
    ReceiverHarness harness;
};

TEST_F(Connection, OpensTheChannelBothWaysAndCarriesTextAndBinary)
{
    RtcSender sender(harness);
    harness.openReceiver("ROOM01");
    const auto offeredAt = sender.sinceStart();
    sender.connect("ROOM01");

    ASSERT_TRUE(sender.spinUntil([&] { return sender.channelOpen(); }));
    std::cout << "offer to channel open: " << (sender.sinceStart() - offeredAt).count() << " ms\n";
    EXPECT_TRUE(sender.sawState(IceConnectionState::connected)
                || sender.sawState(IceConnectionState::completed));
    harness.waitForReceiver("r.channel === 'open'");

    EXPECT_TRUE(sender.channel().sendText(R"({"hello":"car"})"));
    const Json received = harness.waitForReceiver("r.messages.length >= 1");
    EXPECT_EQ(received["messages"][0]["data"], R"({"hello":"car"})");
    EXPECT_EQ(received["messages"][0]["binary"], false);

    harness.sendFromReceiver(R"({"t":"text"})", false);
    harness.sendFromReceiver(R"({"t":"binary"})", true);
    ASSERT_TRUE(sender.spinUntil([&] { return sender.messages.size() >= 2; }));
    EXPECT_EQ(sender.messages[0], std::make_pair(std::string(R"({"t":"text"})"), false));
    EXPECT_EQ(sender.messages[1], std::make_pair(std::string(R"({"t":"binary"})"), true));

    // The receiver sees the tracks under the names the program gives them.
    const Json tracks = harness.waitForReceiver("r.tracks.length >= 2")["tracks"];
    EXPECT_EQ(tracks[0]["kind"], "video");
    EXPECT_EQ(tracks[0]["id"], "screen");
    EXPECT_EQ(tracks[0]["stream"], "tolvo");
    EXPECT_EQ(tracks[1]["kind"], "audio");
    EXPECT_EQ(tracks[1]["id"], "sound");
    EXPECT_EQ(tracks[1]["stream"], "sound");
}

TEST_F(Connection, APeerWhoseCertificateDoesNotMatchItsAnswerIsRefused)
{
    RtcSender sender(harness);
    harness.openReceiver("ROOM02");
    harness.script("answer-poll", {{"tamperFingerprint", true}});
    sender.connect("ROOM02");

    ASSERT_TRUE(sender.spinUntil([&] { return sender.sawState(IceConnectionState::failed); }));
    EXPECT_FALSE(sender.channelOpen());
    EXPECT_TRUE(sender.channelStates.empty()) << "the channel is never reported, let alone open";
    EXPECT_FALSE(sender.channel().sendText("{}"));
}

TEST_F(Connection, AClosedPageTurnsTheConnectionDisconnected)
{
    RtcSender sender(harness);
    sender.startPicture(15);
    harness.openReceiver("ROOM03");
    sender.connect("ROOM03");
    ASSERT_TRUE(sender.spinUntil([&] { return sender.channelOpen(); }));
    harness.waitForReceiver("r.stats.framesDecoded > 0");

    harness.closeReceiver();
    const auto closedAt = sender.sinceStart();
    ASSERT_TRUE(
        sender.spinUntil([&] { return sender.sawState(IceConnectionState::disconnected); }));
    std::cout << "page closed to disconnected: " << (sender.sinceStart() - closedAt).count()
              << " ms\n";
}

} // namespace

namespace {

using testCases::PrintTo;

struct RelayCase
{
    const char *name;
    bool receiverRelayOnly;
    const char *receiverLocal; // the receiver's end of the selected pair, when the case fixes it
};

class RelayOnly : public Connection, public testing::WithParamInterface<RelayCase>
{};

TEST_P(RelayOnly, SendsThroughTheTurnServer)
{
    harness.setIceServers(Json::array({ReceiverHarness::turnServer()}), true);
    RtcSender::Options options;
    options.configuration.policy = IceTransportPolicy::relay;
    options.configuration.iceServers = {turnIceServer()};
    RtcSender sender(harness, options);
    sender.startPicture(15);
    harness.openReceiver("ROOM05", GetParam().receiverRelayOnly);
    sender.connect("ROOM05");

    ASSERT_TRUE(sender.spinUntil([&] { return sender.channelOpen(); }));
    const Json state = harness.waitForReceiver("r.stats.localCandidate && r.stats.remoteCandidate");
    EXPECT_EQ(state["stats"]["remoteCandidate"], "relay") << "our end, seen from the receiver";
    if (GetParam().receiverLocal) {
        EXPECT_EQ(state["stats"]["localCandidate"], GetParam().receiverLocal);
    }
    for (const IceCandidate &candidate : sender.candidates) {
        EXPECT_NE(candidate.sdp.find(" typ relay"), std::string::npos) << candidate.sdp;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         RelayOnly,
                         testing::Values(RelayCase{"bothSides", true, "relay"},
                                         RelayCase{"ourSideAlone", false, nullptr}),
                         CaseName());

TEST_F(Connection, ClosingWhileGatheringOrConnectingEndsQuietly)
{
    {
        RtcSender gathering(harness);
        const SessionDescription offer = runTask(gathering.connection().createOffer());
        runTask(gathering.connection().setLocalDescription(offer));
        gathering.close();
        QCoreApplication::processEvents(); // whatever webrtcbin handed over before it stopped
        EXPECT_EQ(gathering.eventsAfterClose, 0);
        EXPECT_THROW(runTask(gathering.connection().createOffer()), Error);
    }
    {
        RtcSender connecting(harness);
        harness.openReceiver("ROOM06");
        connecting.connect("ROOM06");
        connecting.close();
        connecting.close();
        QCoreApplication::processEvents();
        EXPECT_EQ(connecting.eventsAfterClose, 0);
        EXPECT_FALSE(connecting.channelOpen());
    }
}

} // namespace
