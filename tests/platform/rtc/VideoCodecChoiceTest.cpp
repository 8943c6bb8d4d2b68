/*
 * Checks which H264 encoder is picked and that the pick works. The parameterized test hands
 * videoCodecsAmong a predicate over a made-up set of factories, so each case decides what counts
 * as installed. The second test asks availableVideoCodecs about the real machine and runs every
 * codec it returns in a short pipeline, which needs gst_init first.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/glib/GstHandles.h"
#include "platform/rtc/MediaBranches.h"
#include "support/CaseName.h"

using namespace rtc;

namespace {

using testCases::PrintTo;

struct ChoiceCase
{
    const char *name;
    std::set<std::string> installed; // GStreamer factories
    const char *h264Encoder; // null: no H264 at all
};

class VideoCodecChoice : public testing::TestWithParam<ChoiceCase>
{};

TEST_P(VideoCodecChoice, SendsH264ThroughOpenH264AndFallsBackToX264)
{
    const ChoiceCase &c = GetParam();
    const auto codecs =
        videoCodecsAmong([&](const char *factory) { return c.installed.contains(factory); });
    std::string h264;
    // Counted apart from the name, because the loop keeps just the last encoder it meets and a
    // second H264 entry would otherwise go unnoticed.
    int h264Count = 0;
    for (const VideoCodec &codec : codecs) {
        if (std::string(codec.name) == "H264") {
            h264 = codec.encoder;
            ++h264Count;
        }
    }
    EXPECT_LE(h264Count, 1);
    // A null expectation means h264 must still be empty: "noPayloader" has both encoders but lacks
    // rtph264pay, so no H264 entry may appear.
    EXPECT_EQ(h264, c.h264Encoder ? c.h264Encoder : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    VideoCodecChoice,
    testing::Values(
        ChoiceCase{"bothEncoders",
                   {"vp8enc", "rtpvp8pay", "openh264enc", "x264enc", "rtph264pay"},
                   "openh264enc"},
        ChoiceCase{"withoutOpenH264", {"vp8enc", "rtpvp8pay", "x264enc", "rtph264pay"}, "x264enc"},
        ChoiceCase{"onlyOpenH264", {"openh264enc", "rtph264pay"}, "openh264enc"},
        ChoiceCase{"noPayloader", {"openh264enc", "x264enc"}, nullptr}),
    CaseName());

// What is chosen must build: the H264 branch of this machine's encoder links and runs.
TEST(VideoCodecDescription, TheChosenH264EncoderBuildsALinkedBranch)
{
    gst_init(nullptr, nullptr);
    for (const VideoCodec &codec : availableVideoCodecs()) {
        // The source stops after two buffers, so a working branch reaches end of stream by itself.
        const std::string description =
            "videotestsrc num-buffers=2 ! video/x-raw,format=I420,width=1280,height=732 ! "
            + videoEncoderDescription(codec, {1280, 732, 30}) + " ! fakesink";
        GError *rawError = nullptr;
        const auto pipeline = glib::adopt(gst_parse_launch(description.c_str(), &rawError));
        const glib::GErrorPtr error(rawError);
        // gst_parse_launch can return a pipeline and still report a recoverable error, so both are
        // checked.
        ASSERT_TRUE(pipeline && !error) << codec.encoder << ": " << (error ? error->message : "");
        gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
        const glib::GObjectPtr<GstBus> bus(gst_element_get_bus(pipeline.get()));
        // Null after 30 seconds without either message, which tells a stalled branch from a failed
        // one.
        const glib::GstMessagePtr ended(gst_bus_timed_pop_filtered(
            bus.get(),
            30 * GST_SECOND,
            static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
        // Elements have to be back in the NULL state before their last reference goes. This comes
        // ahead of the ASSERT, which would leave the test early.
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        ASSERT_TRUE(ended) << codec.encoder;
        EXPECT_EQ(GST_MESSAGE_TYPE(ended.get()), GST_MESSAGE_EOS) << codec.encoder;
    }
}

} // namespace
