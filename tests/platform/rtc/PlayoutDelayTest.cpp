#include <algorithm>
#include <string>

#include <gst/app/gstappsink.h>
#include <gst/rtp/gstrtpbuffer.h>

#include <gtest/gtest.h>

#include "platform/capture/Nv12Buffer.h"
#include "platform/rtc/GstVideoBranch.h"
#include "platform/rtc/MediaBranches.h"
#include "platform/rtc/PlayoutDelayExtension.h"

using namespace rtc;

namespace {

constexpr GstClockTime safetyTimeout = 30 * GST_SECOND;

// Whether the one-byte header extension `id` of `packet` holds exactly `expected`.
testing::AssertionResult carries(GstBuffer *packet, guint id, const std::string &expected)
{
    GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
    if (!gst_rtp_buffer_map(packet, GST_MAP_READ, &rtp)) {
        return testing::AssertionFailure() << "not an RTP packet";
    }
    gpointer data = nullptr;
    guint size = 0;
    const bool found = gst_rtp_buffer_get_extension_onebyte_header(&rtp, id, 0, &data, &size);
    const std::string held = found ? std::string(static_cast<const char *>(data), size) : "";
    gst_rtp_buffer_unmap(&rtp);
    if (!found) {
        return testing::AssertionFailure() << "no extension " << id;
    }
    if (held != expected) {
        return testing::AssertionFailure() << held.size() << " bytes, not the expected ones";
    }
    return testing::AssertionSuccess();
}

class PlayoutDelayOfEachCodec : public testing::TestWithParam<const char *>
{};

// The description offers what the payloader's caps say; every packet of every picture then asks
// for no playout delay, so that the browser shows each picture once it is decoded.
TEST_P(PlayoutDelayOfEachCodec, EveryPacketAsksForNoDelayUnderTheOfferedId)
{
    gst_init(nullptr, nullptr);
    const auto &codecs = availableVideoCodecs();
    const auto codec = std::ranges::find_if(codecs, [](const VideoCodec &known) {
        return std::string(known.name) == GetParam();
    });
    ASSERT_NE(codec, codecs.end()) << "not installed";
    const GObjectPtr<GstElement> pipeline = glib::adopt(gst_pipeline_new(nullptr));
    GstElement *sink = gst_element_factory_make("appsink", nullptr);
    g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(GST_BIN(pipeline.get()), sink);
    const GObjectPtr<GstPad> sinkPad(gst_element_get_static_pad(sink, "sink"));
    // Large enough for several packets per picture.
    GstVideoBranch branch(GST_BIN(pipeline.get()), sinkPad.get(), *codec, {640, 480, 30});
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    gst_element_get_state(pipeline.get(), nullptr, nullptr, safetyTimeout);

    // Each picture is pushed once the last packet of the one before has come out, and a frame
    // interval of the pipeline's clock after it: the branch drops pictures that come faster
    // than its rate.
    const GObjectPtr<GstClock> clock(gst_element_get_clock(pipeline.get()));
    ASSERT_TRUE(clock);
    GstClockTime nextPush = gst_clock_get_time(clock.get());
    int packets = 0;
    for (int frame = 0; frame < 2; ++frame) {
        auto picture = std::make_shared<Nv12Buffer>(640, 480);
        for (int plane = 0; plane < 2; ++plane) {
            // A busy pattern, so that a picture does not fit one packet.
            auto *bytes = picture->writablePlane(plane);
            const int rows = plane == 0 ? 480 : 240;
            for (int y = 0; y < rows; ++y) {
                for (int x = 0; x < picture->stride(plane); ++x) {
                    bytes[y * picture->stride(plane) + x] =
                        static_cast<std::uint8_t>((x ^ y) * (frame + 3));
                }
            }
        }
        const GstClockID due = gst_clock_new_single_shot_id(clock.get(), nextPush);
        gst_clock_id_wait(due, nullptr);
        gst_clock_id_unref(due);
        nextPush = gst_clock_get_time(clock.get()) + GST_SECOND / 30;
        branch.push({picture, 0});
        bool last = false;
        while (!last) {
            GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), safetyTimeout);
            ASSERT_NE(sample, nullptr)
                << "picture " << frame << ", after " << packets << " packets";
            GstBuffer *packet = gst_sample_get_buffer(sample);
            EXPECT_TRUE(carries(packet, playoutDelayExtensionId, std::string(3, '\0')))
                << "packet " << packets;
            GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
            if (gst_rtp_buffer_map(packet, GST_MAP_READ, &rtp)) {
                last = gst_rtp_buffer_get_marker(&rtp);
                gst_rtp_buffer_unmap(&rtp);
            }
            if (packets++ == 0) {
                const GstStructure *caps = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
                const std::string field = "extmap-" + std::to_string(playoutDelayExtensionId);
                EXPECT_STREQ(gst_structure_get_string(caps, field.c_str()), playoutDelayUri);
            }
            gst_sample_unref(sample);
        }
    }
    EXPECT_GT(packets, 2) << "pictures of one packet each prove little";
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
}

INSTANTIATE_TEST_SUITE_P(Codecs,
                         PlayoutDelayOfEachCodec,
                         testing::Values("VP8", "H264"),
                         [](const testing::TestParamInfo<const char *> &param) {
                             return std::string(param.param);
                         });

} // namespace
