#include <algorithm>
#include <iostream>

#include <QElapsedTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RtcSender.h"
#include "TestSoundDevice.h"
#include "core/Lines.h"
#include "harness/ReceiverHarness.h"
#include "harness/RunTask.h"
#include "platform/rtc/PlayoutDelayExtension.h"
#include "support/CaseName.h"

using namespace rtc;

namespace {

using testCases::PrintTo;

class Media : public testing::Test
{
protected:
    // Connects and waits until the receiver decodes the picture.
    void connect(RtcSender &sender, const std::string &room, bool relayOnly = false)
    {
        harness.openReceiver(room, relayOnly);
        sender.connect(room);
        ASSERT_TRUE(sender.spinUntil([&] { return sender.channelOpen(); }));
        harness.waitForReceiver("r.stats.framesDecoded > 0");
    }

    // The outbound video entry of a fresh report.
    Json videoSent(RtcSender &sender)
    {
        for (const StatsEntry &entry : runTask(sender.connection().getStats())) {
            if (entry.type == "outbound-rtp" && entry.members.value("kind", "") == "video") {
                return entry.members;
            }
        }
        return Json::object();
    }

    // Bits per second sent over `window` of real time (a measurement, not a wait for an event).
    double videoBitrate(RtcSender &sender, std::chrono::milliseconds window)
    {
        const double before = videoSent(sender).value("bytesSent", 0.0);
        QElapsedTimer elapsed;
        elapsed.start();
        sender.spinUntil([] { return false; }, window);
        const double after = videoSent(sender).value("bytesSent", 0.0);
        return (after - before) * 8 / (static_cast<double>(elapsed.elapsed()) / 1000);
    }

    ReceiverHarness harness;
};

double median(std::vector<double> values)
{
    std::ranges::sort(values);
    return values.empty() ? 0 : values[values.size() / 2];
}

class MediaOfEachCodec : public Media, public testing::WithParamInterface<const char *>
{};

TEST_P(MediaOfEachCodec, PicturesArriveAtTheirSizeAndRateAndFollowASizeChange)
{
    RtcSender sender(harness, {.width = 1280, .height = 732, .videoCodec = GetParam()});
    sender.startPicture(30);
    connect(sender, std::string("MEDIA1") + GetParam());

    const Json settled =
        harness.waitForReceiver("r.stats.frameWidth === 1280 && r.stats.frameHeight === 732 && "
                                "(r.stats.frameRates || []).length >= 12");
    const double rate = median(settled["stats"]["frameRates"].get<std::vector<double>>());
    std::cout << "median decoded rate at 1280x732: " << rate << " fps\n";
    // A loaded machine drops some; a wrong rate limit or a stalled encoder shows as far fewer.
    EXPECT_GE(rate, 15) << "30 pushed";

    sender.videoSource().adaptOutputFormat(640, 366, 30);
    harness.waitForReceiver("r.stats.frameWidth === 640 && r.stats.frameHeight === 366");
    sender.videoSource().adaptOutputFormat(1280, 732, 30);
    harness.waitForReceiver("r.stats.frameWidth === 1280 && r.stats.frameHeight === 732");
}

// H264 as this machine sends it (OpenH264, or x264 without it) decodes in the browser too.
INSTANTIATE_TEST_SUITE_P(Codecs,
                         MediaOfEachCodec,
                         testing::Values("VP8", "H264"),
                         [](const testing::TestParamInfo<const char *> &param) {
                             return std::string(param.param);
                         });

// The video's packets ask for no playout delay (their bytes are checked without a browser): the
// offer names the extension and the browser takes it into its answer, so it reads it.
TEST_F(Media, TheBrowserAgreesToReadThePlayoutDelay)
{
    std::string answer;
    RtcSender sender(harness, {.alterAnswer = [&](std::string text) {
                         answer = text;
                         return text;
                     }});
    sender.startPicture(30);
    connect(sender, "MEDIA5");

    const auto videoLines = [](const std::string &sdp) {
        std::vector<std::string> lines;
        bool video = false;
        for (const std::string &line : splitLines(sdp)) {
            if (line.starts_with("m=")) {
                video = line.starts_with("m=video");
            }
            if (video) {
                lines.push_back(line);
            }
        }
        return lines;
    };
    const std::string extmap =
        "a=extmap:" + std::to_string(playoutDelayExtensionId) + " " + playoutDelayUri;
    EXPECT_THAT(videoLines(sender.offerText()), testing::Contains(extmap));
    EXPECT_THAT(videoLines(answer), testing::Contains(extmap));
}

TEST_F(Media, TheSendersMaximumBitrateLimitsWhatIsSent)
{
    // Noise, which no encoder can squeeze, at a size that keeps the encoder's load modest.
    RtcSender sender(harness, {.width = 640, .height = 360});
    sender.startPicture(30, RtcSender::Picture::noise);
    connect(sender, "MEDIA2");

    const auto limitTo = [&](std::int64_t bitsPerSecond) {
        RtpParameters parameters = sender.videoSender().parameters();
        parameters.encodings.front().maxBitrateBps = bitsPerSecond;
        ASSERT_TRUE(sender.videoSender().setParameters(parameters));
        EXPECT_EQ(sender.videoSender().parameters().encodings.front().maxBitrateBps, bitsPerSecond)
            << "read back as written";
    };
    limitTo(8'000'000);
    videoBitrate(sender, std::chrono::seconds(1)); // the encoder settles on the new rate
    const double high = videoBitrate(sender, std::chrono::seconds(2));
    limitTo(1'000'000);
    videoBitrate(sender, std::chrono::seconds(1));
    const double low = videoBitrate(sender, std::chrono::seconds(2));
    std::cout << "sent at 8 Mbit/s: " << high / 1e6 << " Mbit/s, at 1 Mbit/s: " << low / 1e6
              << " Mbit/s\n";
    // Noise is the worst case for the encoder, which overshoots a low target somewhat.
    EXPECT_GT(high, 3 * low);
}

TEST_F(Media, TheSoundDevicesBlocksArriveAtTheirLevel)
{
    auto device = std::make_shared<TestSoundDevice>(0.5);
    {
        RtcSender sender(harness, {.audioDevice = device});
        sender.startPicture(30);
        connect(sender, "MEDIA3");
        EXPECT_EQ(device->calls, (std::vector<std::string>{"initialize", "startRecording"}));

        const Json heard =
            harness.waitForReceiver("r.stats.audioPackets > 100 && r.stats.audioLevel > 0");
        const double level = heard["stats"]["audioLevel"].get<double>();
        std::cout << "audio level of a 0.5 sine: " << level << "\n";
        EXPECT_GT(level, 0.4);
        EXPECT_LT(level, 0.6);
        EXPECT_GT(device->accepted, 100);
        sender.close();
        EXPECT_EQ(device->calls.back(), std::string("stopRecording"));
    }
    EXPECT_EQ(device->calls.back(), std::string("terminate")) << "with the factory";
}

TEST_F(Media, NothingLeavesBeforeTheMediaStart)
{
    auto device = std::make_shared<TestSoundDevice>(0.5);
    RtcSender sender(harness, {.audioDevice = device, .startMedia = false});
    sender.startPicture(30);
    harness.openReceiver("MEDIA4");
    sender.connect("MEDIA4");
    ASSERT_TRUE(sender.spinUntil([&] { return sender.channelOpen(); }));
    EXPECT_EQ(device->calls, (std::vector<std::string>{"initialize"}))
        << "the peer is verified, but the media was not started";
    sender.spinUntil([] { return false; }, std::chrono::milliseconds(500)); // frames offered
    EXPECT_EQ(videoSent(sender).value("framesEncoded", 0.0), 0.0);

    sender.connection().startMedia();
    EXPECT_EQ(device->calls, (std::vector<std::string>{"initialize", "startRecording"}));
    harness.waitForReceiver("r.stats.framesDecoded > 0 && r.stats.audioPackets > 0");
}

struct ReportCase
{
    const char *name;
    bool relayOnly;
    const char *local;
    const char *remote;
};

class StatsReportFields : public Media, public testing::WithParamInterface<ReportCase>
{};

TEST_P(StatsReportFields, CarryWhatTheSessionReads)
{
    const ReportCase &c = GetParam();
    RtcSender::Options options;
    if (c.relayOnly) {
        harness.setIceServers(Json::array({ReceiverHarness::turnServer()}), true);
        options.configuration.policy = IceTransportPolicy::relay;
        options.configuration.iceServers = {turnIceServer()};
    }
    RtcSender sender(harness, options);
    sender.startPicture(30);
    connect(sender, "MEDIA4", c.relayOnly);

    const Json first = videoSent(sender);
    // The round trip is measured once a receiver report answers one of our sender reports;
    // the report is asked for again until then (20 s at most).
    const auto measured = [](const StatsReport &report) {
        return std::any_of(report.begin(), report.end(), [](const StatsEntry &entry) {
            return entry.members.contains("currentRoundTripTime");
        });
    };
    StatsReport report;
    for (int asked = 0; asked < 100 && !measured(report); ++asked) {
        sender.spinUntil([] { return false; }, std::chrono::milliseconds(200));
        report = runTask(sender.connection().getStats());
    }

    std::map<std::string, const StatsEntry *> byId;
    const StatsEntry *video = nullptr;
    const StatsEntry *transport = nullptr;
    for (const StatsEntry &entry : report) {
        byId[entry.id] = &entry;
        if (entry.type == "outbound-rtp" && entry.members.value("kind", "") == "video") {
            video = &entry;
        } else if (entry.type == "transport") {
            transport = &entry;
        }
    }
    ASSERT_TRUE(video);
    const Json &sent = video->members;
    EXPECT_GT(sent.value("bytesSent", 0.0), 0);
    EXPECT_GT(sent.value("framesEncoded", 0.0), first.value("framesEncoded", 0.0)) << "rising";
    EXPECT_EQ(sent.value("frameWidth", 0), 640);
    EXPECT_EQ(sent.value("frameHeight", 0), 360);
    EXPECT_EQ(sent.value("encoderImplementation", ""), "vp8enc");
    EXPECT_EQ(sent.value("qualityLimitationReason", ""), "none");

    ASSERT_TRUE(transport);
    const std::string pairId = transport->members.value("selectedCandidatePairId", "");
    ASSERT_TRUE(byId.contains(pairId));
    const Json &pair = byId[pairId]->members;
    EXPECT_EQ(byId[pairId]->type, "candidate-pair");
    EXPECT_EQ(pair.value("state", ""), "succeeded");
    EXPECT_EQ(pair.value("nominated", false), true);
    EXPECT_GT(pair.value("currentRoundTripTime", -1.0), 0);
    EXPECT_LT(pair.value("currentRoundTripTime", 99.0), 1.0);
    EXPECT_TRUE(pair.contains("requestsReceived"));

    const std::string localId = pair.value("localCandidateId", "");
    const std::string remoteId = pair.value("remoteCandidateId", "");
    ASSERT_TRUE(byId.contains(localId) && byId.contains(remoteId));
    EXPECT_EQ(byId[localId]->type, "local-candidate");
    EXPECT_EQ(byId[remoteId]->type, "remote-candidate");
    EXPECT_EQ(byId[localId]->members.value("candidateType", ""), c.local);
    EXPECT_EQ(byId[remoteId]->members.value("candidateType", ""), c.remote);
    EXPECT_EQ(byId[localId]->members.value("address", ""), "127.0.0.1");
    EXPECT_GT(byId[localId]->members.value("port", 0), 0);
}

// On loopback the page answers without candidates, so its end is learned from its checks.
INSTANTIATE_TEST_SUITE_P(Cases,
                         StatsReportFields,
                         testing::Values(ReportCase{"direct", false, "host", "prflx"},
                                         ReportCase{"relayed", true, "relay", "relay"}),
                         CaseName());

} // namespace
