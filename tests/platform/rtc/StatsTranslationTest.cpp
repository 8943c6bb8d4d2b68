/*
 * Passes a hand-written raw report through translateStats and checks the result entry by entry.
 * The main test covers renamed members, corrected types and kinds, and values derived by following
 * ids and ssrc numbers from one entry to another. The other two take the edges: a round trip of
 * zero and an empty report.
 */
#include <gtest/gtest.h>

#include "platform/rtc/StatsTranslation.h"

using namespace rtc;

namespace {

// A report in webrtcbin's own form, as it comes on loopback with audio and video: the candidate
// entries carry each other's type, and the video sender says it is audio.
std::vector<RawStatsEntry> webrtcbinReport()
{
    // The entries hang together by their values. Ssrc 1111 joins the video codec, its
    // remote-inbound entry and out-video, and 2222 does the same for audio. The transport names
    // pair-selected, which names local_1 and remote_1; pair-other shares the local end but leads
    // to the relay candidate. Changing an id or an ssrc in one place cuts such a link and alters
    // what the tests below can expect.
    return {
        {"codec-stats-sink_0",
         "codec",
         Json::parse(R"({"ssrc":1111,"mime-type":"video/VP8","timestamp":5.5})")},
        {"codec-stats-sink_1", "codec", Json::parse(R"({"ssrc":2222,"mime-type":"audio/OPUS"})")},
        {"ice-candidate-local_1",
         "remote-candidate",
         Json::parse(R"({"candidate-type":"host","address":"127.0.0.1","port":38600})")},
        {"ice-candidate-remote_1",
         "local-candidate",
         Json::parse(R"({"candidate-type":"prflx","address":"127.0.0.1","port":39581})")},
        {"ice-candidate-remote_2", "local-candidate", Json::parse(R"({"candidate-type":"relay"})")},
        {"pair-selected",
         "candidate-pair",
         Json::parse(
             R"({"local-candidate-id":"ice-candidate-local_1","remote-candidate-id":"ice-candidate-remote_1"})")},
        {"pair-other",
         "candidate-pair",
         Json::parse(
             R"({"local-candidate-id":"ice-candidate-local_1","remote-candidate-id":"ice-candidate-remote_2"})")},
        {"transport-0",
         "transport",
         Json::parse(R"({"selected-candidate-pair-id":"pair-selected"})")},
        {"remote-in-video",
         "remote-inbound-rtp",
         Json::parse(R"({"ssrc":1111,"round-trip-time":0.041})")},
        {"remote-in-audio",
         "remote-inbound-rtp",
         Json::parse(R"({"ssrc":2222,"round-trip-time":0.9})")},
        {"out-video",
         "outbound-rtp",
         Json::parse(R"({"ssrc":1111,"kind":"audio","bytes-sent":4597,"packets-sent":36})")},
        {"out-audio",
         "outbound-rtp",
         Json::parse(R"({"ssrc":2222,"kind":"audio","bytes-sent":900})")},
    };
}

// Returns a reference into the report, so the report must outlive it; the tests keep theirs in a
// local variable. An unknown id throws with that id as its text, so the test fails by naming the
// missing entry.
const StatsEntry &entry(const StatsReport &report, const std::string &id)
{
    for (const StatsEntry &found : report) {
        if (found.id == id) {
            return found;
        }
    }
    throw std::out_of_range(id);
}

TEST(StatsTranslation, MendsWebrtcbinsReportIntoTheW3cNames)
{
    // The frame count, picture size and encoder name are not in the raw report. They are passed in
    // beside it and should turn up in the video sender's entry alone.
    const StatsReport report = translateStats(webrtcbinReport(), {300, {1280, 732}, "vp8enc"});

    // Stops the test on a wrong size, so front() below is not called on an empty report.
    ASSERT_EQ(report.size(), webrtcbinReport().size()) << "every entry, in the same order";
    EXPECT_EQ(report.front().id, "codec-stats-sink_0");
    EXPECT_EQ(report.front().timestampMs, 5.5);

    EXPECT_EQ(entry(report, "ice-candidate-local_1").type, "local-candidate");
    EXPECT_EQ(entry(report, "ice-candidate-remote_1").type, "remote-candidate");
    EXPECT_EQ(entry(report, "ice-candidate-remote_1").members["candidateType"], "prflx");

    const Json &video = entry(report, "out-video").members;
    // The raw entry says audio, but its ssrc 1111 leads to codec-stats-sink_0, whose mime type is
    // video/VP8.
    EXPECT_EQ(video["kind"], "video") << "taken from the codec of its ssrc";
    EXPECT_EQ(video["bytesSent"], 4597);
    EXPECT_EQ(video["packetsSent"], 36);
    EXPECT_EQ(video["framesEncoded"], 300);
    EXPECT_EQ(video["frameWidth"], 1280);
    EXPECT_EQ(video["frameHeight"], 732);
    EXPECT_EQ(video["encoderImplementation"], "vp8enc");
    EXPECT_EQ(video["qualityLimitationReason"], "none");

    const Json &audio = entry(report, "out-audio").members;
    EXPECT_EQ(audio["kind"], "audio");
    EXPECT_FALSE(audio.contains("framesEncoded"))
        << "the audio sender never takes the video's figures";

    const Json &selected = entry(report, "pair-selected").members;
    EXPECT_EQ(selected["state"], "succeeded");
    EXPECT_EQ(selected["nominated"], true);
    // Both remote-inbound entries offer a round trip, 0.041 for ssrc 1111 and 0.9 for 2222, so
    // picking the wrong one shows.
    EXPECT_EQ(selected["currentRoundTripTime"], 0.041) << "the video's round trip, not the audio's";
    EXPECT_EQ(selected["localCandidateId"], "ice-candidate-local_1");
    // The remote candidate of this pair has the type prflx, meaning that it was discovered through
    // a connectivity check that arrived. The other pair's remote candidate is a relay, which
    // proves no such check, hence the 0 expected there.
    EXPECT_EQ(selected["requestsReceived"], 1) << "the remote end was learned from a check";

    // The transport does not name this pair, so it must not be shown as connected or borrow the
    // measured round trip.
    const Json &other = entry(report, "pair-other").members;
    EXPECT_EQ(other["state"], "in-progress");
    EXPECT_EQ(other["nominated"], false);
    EXPECT_FALSE(other.contains("currentRoundTripTime"));
    EXPECT_EQ(other["requestsReceived"], 0);

    EXPECT_EQ(entry(report, "transport-0").members["selectedCandidatePairId"], "pair-selected");
}

TEST(StatsTranslation, ARoundTripOfZeroIsNoMeasurement)
{
    // Only the video's round trip is set to zero; the audio's 0.9 stays in the report. The missing
    // member therefore also shows that the audio's value does not step in.
    std::vector<RawStatsEntry> raw = webrtcbinReport();
    for (RawStatsEntry &found : raw) {
        if (found.id == "remote-in-video") {
            found.fields["round-trip-time"] = 0.0;
        }
    }
    const StatsReport report = translateStats(raw, {});
    EXPECT_FALSE(entry(report, "pair-selected").members.contains("currentRoundTripTime"));
}

TEST(StatsTranslation, AnEmptyReportStaysEmpty)
{
    // Nothing may be made up when there is no entry to translate.
    EXPECT_TRUE(translateStats({}, {}).empty());
}

} // namespace
