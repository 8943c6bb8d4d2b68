#include <gtest/gtest.h>

#include "PixelTestSupport.h"
#include "platform/capture/CursorImage.h"

namespace {

// A 2 × 2 cursor: opaque red, half-transparent black (premultiplied), clear, opaque green; the
// hot spot is its bottom-right pixel.
CursorImage cursor()
{
    return {2, 2, 1, 1, {0xFFFF0000, 0x80000000, 0x00000000, 0xFF00FF00}};
}

TEST(CursorImage, IsDrawnOverThePictureAtItsHotSpot)
{
    PaintedImage painted(8, 8, 0xFFFFFF);
    BgrxImage image = painted.image();
    drawCursor(image, cursor(), 4, 4);

    EXPECT_EQ(painted.rgb(3, 3), 0xFF0000u);
    EXPECT_EQ(painted.rgb(4, 3), 0x7F7F7Fu); // white under half-transparent black
    EXPECT_EQ(painted.rgb(3, 4), 0xFFFFFFu);
    EXPECT_EQ(painted.rgb(4, 4), 0x00FF00u);
    EXPECT_EQ(painted.rgb(5, 5), 0xFFFFFFu);
}

TEST(CursorImage, IsCutOffAtThePicturesEdges)
{
    PaintedImage painted(8, 8, 0xFFFFFF);
    BgrxImage image = painted.image();
    drawCursor(image, cursor(), 0, 0); // only the green pixel is on the picture
    EXPECT_EQ(painted.rgb(0, 0), 0x00FF00u);
    drawCursor(image, cursor(), 8, 8); // only the red one
    EXPECT_EQ(painted.rgb(7, 7), 0xFF0000u);
    drawCursor(image, cursor(), 100, -5); // nowhere near
    EXPECT_EQ(painted.rgb(7, 0), 0xFFFFFFu);
}

} // namespace
