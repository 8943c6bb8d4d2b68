#include <gtest/gtest.h>

#include "PixelTestSupport.h"
#include "platform/capture/Nv12Buffer.h"
#include "platform/capture/Nv12Converter.h"

namespace {

// BT.601 in video range: #3366cc is Y 100, Cb 180, Cr 98; white is Y 235 with neutral chroma.
constexpr std::uint32_t blue = 0x3366CC;
constexpr std::uint32_t white = 0xFFFFFF;

void expectNear(Yuv actual, Yuv expected, int x, int y)
{
    EXPECT_NEAR(actual.y, expected.y, 1) << "luma at " << x << "," << y;
    EXPECT_NEAR(actual.u, expected.u, 1) << "Cb at " << x << "," << y;
    EXPECT_NEAR(actual.v, expected.v, 1) << "Cr at " << x << "," << y;
}

TEST(Nv12Converter, ConvertsEachHalfAtTheSameSize)
{
    PaintedImage painted(64, 32, blue);
    painted.fill(32, 64, white);
    Nv12Buffer target(64, 32);
    Nv12Converter().convert(painted.image(), target);

    expectNear(nv12At(target, 10, 10), {100, 180, 98}, 10, 10);
    expectNear(nv12At(target, 50, 20), {235, 128, 128}, 50, 20);
}

TEST(Nv12Converter, ScalesToTheTargetsSize)
{
    PaintedImage painted(128, 64, blue);
    painted.fill(64, 128, white);
    Nv12Buffer target(64, 32);
    Nv12Converter converter;
    converter.convert(painted.image(), target);

    expectNear(nv12At(target, 8, 16), {100, 180, 98}, 8, 16);
    expectNear(nv12At(target, 56, 16), {235, 128, 128}, 56, 16);

    painted.fill(0, 128, white); // the kept scaling memory serves the next frame as well
    converter.convert(painted.image(), target);
    expectNear(nv12At(target, 8, 16), {235, 128, 128}, 8, 16);
}

} // namespace
