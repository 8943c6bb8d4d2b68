/*
 * Sends one picture through a real GStreamer pipeline and stops it just before the encoder, to see
 * how long its claim lasts. The fixture brings the pipeline to playing and prepares the picture
 * with its claims. The test then blocks the encoder's input with a probe, pushes, checks that the
 * claim is held, and lets the buffer go. The probe runs on a streaming thread and reports to the
 * test through EncoderDoor.
 */
#include <condition_variable>
#include <cstring>
#include <mutex>

#include <gtest/gtest.h>
#include <poll.h>

#include "platform/capture/Nv12Buffer.h"
#include "platform/capture/PictureClaims.h"
#include "platform/rtc/GstVideoBranch.h"

using namespace rtc;

namespace {

// A limit for waits that normally end much sooner; only a failing test uses it up.
constexpr int safetyMs = 30'000;

// A picture from a producer that counts claims, going into a VP8 branch that ends in a fake sink.
class VideoBranchClaims : public testing::Test
{
protected:
    VideoBranchClaims()
    {
        GstElement *sink = gst_element_factory_make("fakesink", nullptr);
        // With async off the sink does not hold back the change to playing until a first buffer
        // comes. None comes before the test pushes one, so the wait for the state below would
        // otherwise use up its time. With sync off it does not wait for the clock either.
        g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
        gst_bin_add(GST_BIN(pipeline.get()), sink);
        const GObjectPtr<GstPad> sinkPad(gst_element_get_static_pad(sink, "sink"));
        branch = std::make_unique<GstVideoBranch>(GST_BIN(pipeline.get()),
                                                  sinkPad.get(),
                                                  availableVideoCodecs().front(),
                                                  VideoFormat{64, 32, 30});
        gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
        gst_element_get_state(pipeline.get(), nullptr, nullptr, 10 * GST_SECOND);
        picture->setClaims(claims);
        // NV12 has 32 rows of luma here and 16 rows of interleaved chroma. The stride is used, not
        // the width, because rows may be padded.
        std::memset(picture->writablePlane(0),
                    128,
                    static_cast<std::size_t>(picture->stride(0)) * 32);
        std::memset(picture->writablePlane(1),
                    128,
                    static_cast<std::size_t>(picture->stride(1)) * 16);
    }

    // GStreamer wants elements in the NULL state before they are freed. This body runs before the
    // members go, and the branch is declared after the pipeline, so it is destroyed first.
    ~VideoBranchClaims() override { gst_element_set_state(pipeline.get(), GST_STATE_NULL); }

    // True once the claims' descriptor becomes readable. A time-out and a poll error both give
    // false, and 0 milliseconds looks without waiting.
    bool releasedWithin(int milliseconds)
    {
        pollfd watched{claims->descriptor(), POLLIN, 0};
        return poll(&watched, 1, milliseconds) == 1;
    }

    // gst_init has to come before other GStreamer calls. As the initialiser of the first member,
    // this runs before the constructor body creates the sink.
    static GstElement *initialisedPipeline()
    {
        gst_init(nullptr, nullptr);
        return gst_pipeline_new(nullptr);
    }

    GObjectPtr<GstElement> pipeline = glib::adopt(initialisedPipeline());
    std::unique_ptr<GstVideoBranch> branch;
    std::shared_ptr<PictureClaims> claims = std::make_shared<PictureClaims>();
    std::shared_ptr<Nv12Buffer> picture = std::make_shared<Nv12Buffer>(64, 32);
};

// Holds every buffer at the encoder's door until opened, telling when one has come.
struct EncoderDoor
{
    // Guards `reached`, which the streaming thread writes and the test reads.
    std::mutex mutex;
    std::condition_variable arrived;
    bool reached = false;

    static GstPadProbeReturn onBuffer(GstPad *, GstPadProbeInfo *, gpointer data)
    {
        auto *door = static_cast<EncoderDoor *>(data);
        std::lock_guard lock(door->mutex);
        door->reached = true;
        door->arrived.notify_all();
        // For a blocking probe this result keeps the pad blocked; the buffer waits until the probe
        // is removed.
        return GST_PAD_PROBE_OK;
    }
};

TEST_F(VideoBranchClaims, APictureCountsAsWorkedOnUntilTheEncoderHasLetGoOfIt)
{
    const GObjectPtr<GstElement> encoder(gst_bin_get_by_name(GST_BIN(pipeline.get()), "encoder"));
    ASSERT_TRUE(encoder);
    const GObjectPtr<GstPad> door(gst_element_get_static_pad(encoder.get(), "sink"));
    EncoderDoor waiting;
    // Placed before the push, so the buffer cannot slip past. The buffer type lets events such as
    // the caps through, and only the picture is held.
    const gulong probe = gst_pad_add_probe(
        door.get(),
        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BLOCK),
        &EncoderDoor::onBuffer,
        &waiting,
        nullptr);

    branch->push({picture, 0});
    picture.reset(); // the producer keeps nothing: only the branch's claim counts
    {
        std::unique_lock lock(waiting.mutex);
        // The condition also covers a buffer that reached the door before this wait began.
        ASSERT_TRUE(waiting.arrived.wait_for(lock, std::chrono::milliseconds(safetyMs), [&] {
            return waiting.reached;
        }));
    }
    EXPECT_EQ(claims->claimed(), 1) << "waiting for the encoder";
    EXPECT_FALSE(releasedWithin(0));

    // Removing the probe unblocks the pad, so the encoder can take the buffer and then let go of
    // it.
    gst_pad_remove_probe(door.get(), probe);
    ASSERT_TRUE(releasedWithin(safetyMs));
    EXPECT_EQ(claims->claimed(), 0);
}

} // namespace
