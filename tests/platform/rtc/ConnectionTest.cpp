/*
 * Runs WebRTC connections between the GStreamer-based sender and a receiver page, covering the
 * data channel, fingerprint checks, statistics, relaying and closing. A typical test builds an
 * RtcSender on the harness, opens the receiver under a name such as ROOM01, connects with that
 * same name and spins until the sender has seen the wanted state. What the page saw comes back as
 * JSON from waitForReceiver. Options and scripted faults have to be in place before connect,
 * because they shape the exchange itself.
 */
#include <algorithm>
#include <functional>
#include <iostream>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "RtcSender.h"
#include "TestSoundDevice.h"
#include "core/Lines.h"
#include "harness/ReceiverHarness.h"
#include "harness/RunTask.h"
#include "platform/rtc/DataChannel.h"
#include "platform/rtc/GstPeerConnection.h"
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
    // ICE can move on from connected to completed, so either state proves that a path was found.
    EXPECT_TRUE(sender.sawState(IceConnectionState::connected)
                || sender.sawState(IceConnectionState::completed));
    // An open channel on the sender's side does not prove that the page has seen it open too, so
    // both ends are checked before messages flow.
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

    // A NUL byte is part of a message, not its end; the messages after it stay in step.
    const std::string withNul("{\"bye\":true}\0garbage", 20);
    // The explicit length of 20 covers 12 characters of JSON, the NUL and 7 of garbage; built from
    // the bare literal, the string would end at the NUL. It goes once as text and once as binary,
    // and the plain message after them shows that nothing was split or lost.
    harness.sendFromReceiver(withNul, false);
    harness.sendFromReceiver(withNul, true);
    harness.sendFromReceiver(R"({"t":"after"})", false);
    ASSERT_TRUE(sender.spinUntil([&] { return sender.messages.size() >= 5; }));
    EXPECT_EQ(sender.messages[2], std::make_pair(withNul, false));
    EXPECT_EQ(sender.messages[3], std::make_pair(withNul, true));
    EXPECT_EQ(sender.messages[4], std::make_pair(std::string(R"({"t":"after"})"), false));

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
    // Scripted before connect so that the answer the sender polls for already carries the altered
    // fingerprint.
    harness.script("answer-poll", {{"tamperFingerprint", true}});
    sender.connect("ROOM02");

    ASSERT_TRUE(sender.spinUntil([&] { return sender.sawState(IceConnectionState::failed); }));
    EXPECT_FALSE(sender.channelOpen());
    EXPECT_TRUE(sender.channelStates.empty()) << "the channel is never reported, let alone open";
    // Sending on a channel that did not open reports false.
    EXPECT_FALSE(sender.channel().sendText("{}"));
}

// The check compares the peer's certificate with the first sha-256 fingerprint of the answer,
// the one the check number and the proof are made from.
struct FingerprintCase
{
    const char *name;
    // Takes the answer's SDP and returns the text the sender is to use in its place.
    std::function<std::string(std::string)> alter;
};

// Puts the given line in place of each sha-256 fingerprint line and keeps the others in order.
// CRLF is added back after each line, as SDP requires.
std::string replaceFingerprints(std::string sdp, const std::string &line)
{
    std::string altered;
    for (const std::string &kept : splitLines(sdp)) {
        altered += kept.starts_with("a=fingerprint:sha-256 ") ? line : kept;
        altered += "\r\n";
    }
    return altered;
}

class Fingerprint : public Connection, public testing::WithParamInterface<FingerprintCase>
{};

TEST_P(Fingerprint, AnAnswerWithoutTheRightFirstSha256LineIsRefusedAndHearsNothing)
{
    // Shared with the sender, so the test can still read the recorded calls after the connection
    // has failed.
    auto device = std::make_shared<TestSoundDevice>(0.5);
    RtcSender sender(harness, {.audioDevice = device, .alterAnswer = GetParam().alter});
    // A picture source and a sound device are both present, so the refusal is tested on a sender
    // that has media to give.
    sender.startPicture(15);
    harness.openReceiver("ROOM07");
    sender.connect("ROOM07");

    // The calls are counted only after the failure is seen; counting earlier could pass simply
    // because nothing had happened yet.
    ASSERT_TRUE(sender.spinUntil([&] { return sender.sawState(IceConnectionState::failed); }));
    EXPECT_FALSE(sender.channelOpen());
    EXPECT_EQ(std::ranges::count(device->calls, std::string("startRecording")), 0)
        << "no sound for a peer that failed the check";
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    Fingerprint,
    testing::Values(
        FingerprintCase{"onlySha1",
                        [](std::string sdp) {
                            // The sha-1 value has the proper 20 bytes, so the line is well formed;
                            // the refusal comes from there being no sha-256 line left to compare.
                            return replaceFingerprints(
                                std::move(sdp),
                                "a=fingerprint:sha-1 "
                                "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33");
                        }},
        FingerprintCase{"wrongFirstRightLater",
                        [](std::string sdp) {
                            // One AB here and 31 from the loop make 32 bytes, the length of a
                            // SHA-256 digest, so the line is wrong in value but not in form.
                            std::string wrong = "a=fingerprint:sha-256 AB";
                            for (int i = 1; i < 32; ++i) {
                                wrong += ":AB";
                            }
                            std::string altered;
                            for (const std::string &line : splitLines(sdp)) {
                                // The wrong line goes in ahead of the right one, which stays in
                                // the answer. A check that accepted a match on any line would let
                                // this peer through.
                                if (line.starts_with("a=fingerprint:sha-256 ")) {
                                    altered += wrong + "\r\n";
                                }
                                altered += line + "\r\n";
                            }
                            return altered;
                        }}),
    CaseName());

// Every request that was answered leaves the connection; one cut short by the closing ends after
// the closing call, from the event loop.
TEST_F(Connection, StatisticsRequestsLeaveNothingBehind)
{
    RtcSender sender(harness);
    harness.openReceiver("ROOM08");
    sender.connect("ROOM08");
    ASSERT_TRUE(sender.spinUntil([&] { return sender.channelOpen(); }));
    // pendingWaits() is reached through the concrete class; the reference cast throws if the
    // connection is of another type.
    auto &connection = dynamic_cast<GstPeerConnection &>(sender.connection());
    // Each request finishes before the next starts, so a wait that was not removed would add up
    // over the 40 rounds and show in the count below.
    for (int i = 0; i < 40; ++i) {
        EXPECT_FALSE(runTask(connection.getStats()).empty());
    }
    EXPECT_EQ(connection.pendingWaits(), 0u);

    // A QCoro task starts running when it is called, so the request is already counted as pending
    // before anything awaits it.
    QCoro::Task<StatsReport> cut = connection.getStats();
    EXPECT_EQ(connection.pendingWaits(), 1u);
    sender.close();
    EXPECT_FALSE(cut.isReady()) << "never inside close()";
    // Runs the event loop until the cut request ends; a coroutine left suspended by close() would
    // hang here.
    runTask(std::move(cut));
}

TEST_F(Connection, AClosedPageTurnsTheConnectionDisconnected)
{
    RtcSender sender(harness);
    sender.startPicture(15);
    harness.openReceiver("ROOM03");
    sender.connect("ROOM03");
    ASSERT_TRUE(sender.spinUntil([&] { return sender.channelOpen(); }));
    // Waits for a decoded frame, so the page is closed while media is really flowing and not
    // during setup.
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
    // Null leaves the receiver's end unchecked, since without the relay restriction it may pick
    // another kind of candidate.
    const char *receiverLocal; // the receiver's end of the selected pair, when the case fixes it
};

class RelayOnly : public Connection, public testing::WithParamInterface<RelayCase>
{};

TEST_P(RelayOnly, SendsThroughTheTurnServer)
{
    // The TURN server is given to both ends: to the page through the harness, and to the sender
    // through its own configuration below.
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
    // The selected pair alone would not show whether other kinds were gathered too. With the relay
    // policy, a single host or reflexive candidate here is a failure.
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
        // Closes as soon as the local description is set, which is what starts ICE gathering. The
        // block destroys this sender before the next case begins.
        RtcSender gathering(harness);
        const std::optional<SessionDescription> offer =
            runTask(gathering.connection().createOffer());
        ASSERT_TRUE(offer);
        runTask(gathering.connection().setLocalDescription(*offer));
        gathering.close();
        QCoreApplication::processEvents(); // whatever webrtcbin handed over before it stopped
        EXPECT_EQ(gathering.eventsAfterClose, 0);
        // After closing, a new offer has to fail with an exception instead of waiting for an
        // answer that cannot come.
        EXPECT_THROW(runTask(gathering.connection().createOffer()), Error);
    }
    {
        RtcSender connecting(harness);
        harness.openReceiver("ROOM06");
        connecting.connect("ROOM06");
        connecting.close();
        // A second close has to be harmless, and it must not produce further events either.
        connecting.close();
        QCoreApplication::processEvents();
        EXPECT_EQ(connecting.eventsAfterClose, 0);
        EXPECT_FALSE(connecting.channelOpen());
    }
}

} // namespace
