#include <cstdint>
#include <vector>

#include <gst/video/video.h>

#include <gtest/gtest.h>

#include "platform/rtc/Nv12ToI420.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

// An NV12 picture whose rows are longer than the picture, as a capture's aligned rows are, and
// whose every sample tells where it came from.
class Nv12Picture final : public PixelBuffer
{
public:
    static constexpr int padding = 7;

    Nv12Picture(int width, int height)
        : m_width(width)
        , m_height(height)
        , m_luma(static_cast<std::size_t>(lumaStride() * height), 0xEE)
        , m_chroma(static_cast<std::size_t>(chromaStride() * ((height + 1) / 2)), 0xEE)
    {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                m_luma[static_cast<std::size_t>(y * lumaStride() + x)] = luma(x, y);
            }
        }
        for (int y = 0; y < (height + 1) / 2; ++y) {
            for (int x = 0; x < (width + 1) / 2; ++x) {
                const auto at = static_cast<std::size_t>(y * chromaStride() + 2 * x);
                m_chroma[at] = blue(x, y);
                m_chroma[at + 1] = red(x, y);
            }
        }
    }

    static std::uint8_t luma(int x, int y) { return static_cast<std::uint8_t>(x + 16 * y); }

    static std::uint8_t blue(int x, int y) { return static_cast<std::uint8_t>(100 + x + 8 * y); }

    static std::uint8_t red(int x, int y) { return static_cast<std::uint8_t>(200 - x - 4 * y); }

    Format format() const override { return Format::nv12; }

    int width() const override { return m_width; }

    int height() const override { return m_height; }

    const std::uint8_t *plane(int index) const override
    {
        return index == 0 ? m_luma.data() : m_chroma.data();
    }

    int stride(int index) const override { return index == 0 ? lumaStride() : chromaStride(); }

private:
    int lumaStride() const { return m_width + padding; }

    int chromaStride() const { return (m_width + 1) / 2 * 2 + padding; }

    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_luma;
    std::vector<std::uint8_t> m_chroma;
};

struct SizeCase
{
    std::string name;
    int width = 0;
    int height = 0;
};

class Nv12ToI420 : public testing::TestWithParam<SizeCase>
{
protected:
    static void SetUpTestSuite() { gst_init(nullptr, nullptr); }
};

TEST_P(Nv12ToI420, CopiesEverySampleToItsPlane)
{
    const Nv12Picture picture(GetParam().width, GetParam().height);
    GstBuffer *buffer = rtc::nv12ToI420(picture);
    ASSERT_NE(buffer, nullptr);
    GstVideoInfo info;
    ASSERT_TRUE(gst_video_info_set_format(&info,
                                          GST_VIDEO_FORMAT_I420,
                                          guint(picture.width()),
                                          guint(picture.height())));
    GstVideoFrame frame;
    ASSERT_TRUE(gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ));
    const auto sample = [&](int plane, int x, int y) {
        const auto *data =
            static_cast<const std::uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
        return data[y * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane) + x];
    };
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            ASSERT_EQ(sample(0, x, y), Nv12Picture::luma(x, y)) << x << "," << y;
        }
    }
    for (int y = 0; y < (picture.height() + 1) / 2; ++y) {
        for (int x = 0; x < (picture.width() + 1) / 2; ++x) {
            ASSERT_EQ(sample(1, x, y), Nv12Picture::blue(x, y)) << x << "," << y;
            ASSERT_EQ(sample(2, x, y), Nv12Picture::red(x, y)) << x << "," << y;
        }
    }
    gst_video_frame_unmap(&frame);
    gst_buffer_unref(buffer);
}

INSTANTIATE_TEST_SUITE_P(Sizes,
                         Nv12ToI420,
                         testing::Values(SizeCase{"Even", 8, 4},
                                         SizeCase{"OddWidthAndHeight", 7, 5},
                                         SizeCase{"OnePixel", 1, 1}),
                         CaseName());

TEST(Nv12ToI420Empty, GivesNoBuffer)
{
    const Nv12Picture picture(0, 0);
    EXPECT_EQ(rtc::nv12ToI420(picture), nullptr);
}

} // namespace
