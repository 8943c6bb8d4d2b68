#include <gst/gst.h>

#include <gtest/gtest.h>

#include "platform/display/PictureStreamPipeline.h"

namespace {

// A consumer's pipeline is made again at every resize of its display: its elements must go with
// it, each of them.
TEST(PictureStreamPipeline, ItsElementsGoWithIt)
{
    std::string failure;
    glib::GObjectPtr<GstElement> pipeline = makePictureStreamPipeline(42, {640, 400}, failure);
    ASSERT_TRUE(pipeline) << failure;

    bool gone[2] = {false, false};
    const char *names[2] = {"source", "sink"};
    for (int index = 0; index < 2; ++index) {
        const glib::GObjectPtr<GstElement> element(
            gst_bin_get_by_name(GST_BIN(pipeline.get()), names[index]));
        ASSERT_TRUE(element) << names[index];
        g_object_weak_ref(
            G_OBJECT(element.get()),
            [](gpointer flag, GObject *) { *static_cast<bool *>(flag) = true; },
            &gone[index]);
    }
    pipeline.reset();
    EXPECT_TRUE(gone[0]) << "the source outlived its pipeline";
    EXPECT_TRUE(gone[1]) << "the sink outlived its pipeline";
}

} // namespace
