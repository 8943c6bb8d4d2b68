/*
 * Checks the conversion of BGRX pictures to NV12 by painting known colours, converting them and
 * reading back luma and chroma at chosen points. Plain halves of blue and white cover colour and
 * scaling, while a patterned picture covers converting only the rows that changed. A converter
 * keeps state from one call to the next, so the tests of changed rows convert a first picture
 * before altering it, and a fresh converter supplies the result to compare with.
 */
#include <string>

#include <gtest/gtest.h>

#include "PixelTestSupport.h"
#include "platform/capture/Nv12Buffer.h"
#include "platform/capture/Nv12Converter.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

// BT.601 in video range: #3366cc is Y 100, Cb 180, Cr 98; white is Y 235 with neutral chroma.
constexpr std::uint32_t blue = 0x3366CC;
constexpr std::uint32_t white = 0xFFFFFF;

// Allows one step of rounding in each component; x and y serve only to name the point in a failure
// message.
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

    // Both points lie well inside their half, since a chroma sample covers two by two pixels and
    // would mix the colours at the border.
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

    // The border at source column 64 lands on target column 32, so columns 8 and 56 are both 24
    // away from any blending.
    expectNear(nv12At(target, 8, 16), {100, 180, 98}, 8, 16);
    expectNear(nv12At(target, 56, 16), {235, 128, 128}, 56, 16);

    painted.fill(0, 128, white); // the kept scaling memory serves the next frame as well
    converter.convert(painted.image(), target);
    expectNear(nv12At(target, 8, 16), {235, 128, 128}, 8, 16);
}

struct ScalingCase
{
    std::string name;
    int targetWidth;
    int targetHeight;
};

class Nv12ConverterRows : public testing::TestWithParam<ScalingCase>
{};

// Only the changed rows of a picture are scaled again: the result is the picture converted whole.
TEST_P(Nv12ConverterRows, AfterChangedRowsMatchesTheWholePictureConverted)
{
    constexpr int width = 256;
    constexpr int height = 146;
    PaintedImage painted(width, height, blue);
    for (int y = 0; y < height; ++y) { // a pattern that every row's filter sees
        for (int x = 0; x < width; ++x) {
            // Writes only the first byte of each pixel, the blue one, so neighbouring rows and
            // columns differ and a row scaled from the wrong place shows up.
            painted.bytes[static_cast<std::size_t>((y * width + x) * 4)] = (x * 7 + y * 13) & 0xFF;
        }
    }
    const int targetWidth = GetParam().targetWidth;
    const int targetHeight = GetParam().targetHeight;
    Nv12Converter converter;
    Nv12Buffer before(targetWidth, targetHeight);
    converter.convert(painted.image(), before);

    RowSpans changed(height);
    // Half-open spans: the top edge, a single row in the middle and the bottom edge, where the
    // scaling filter has fewer rows to draw on.
    for (const RowSpan span : {RowSpan{0, 3}, RowSpan{61, 62}, RowSpan{140, 146}}) {
        for (int y = span.begin; y < span.end; ++y) {
            for (int x = 0; x < width * 4; ++x) {
                painted.bytes[static_cast<std::size_t>(y * width * 4 + x)] ^= 0x5A;
            }
        }
        changed.add(span.begin, span.end);
    }
    ASSERT_EQ(changed.spans().size(), 3u);
    // A new buffer rather than `before`, so the unchanged rows have to come from what the
    // converter kept, not from the target.
    Nv12Buffer after(targetWidth, targetHeight);
    converter.convert(painted.image(), after, changed);

    Nv12Buffer whole(targetWidth, targetHeight);
    Nv12Converter().convert(painted.image(), whole);
    EXPECT_EQ(firstDifference(after, whole), "");
    EXPECT_NE(firstDifference(after, before), "") << "nothing changed";
}

// Heights are even because two luma rows share a chroma row: half of 146 is 73, taken as 74, and
// three quarters is 109.5, taken as 110.
INSTANTIATE_TEST_SUITE_P(Nv12Converter,
                         Nv12ConverterRows,
                         testing::Values(ScalingCase{"SameSize", 256, 146},
                                         ScalingCase{"Half", 128, 74},
                                         ScalingCase{"ThreeQuarters", 192, 110},
                                         ScalingCase{"Larger", 384, 220}),
                         CaseName());

// A target of another size than the last one gets the whole picture scaled, whatever rows
// are said to have changed.
TEST(Nv12Converter, ANewTargetSizeScalesTheWholePicture)
{
    PaintedImage painted(128, 64, blue);
    Nv12Converter converter;
    Nv12Buffer half(64, 32);
    converter.convert(painted.image(), half);

    painted.fill(0, 128, white);
    Nv12Buffer quarter(32, 16);
    // An empty set of changed rows for the 64 source rows; had it been obeyed, the white paint
    // would not reach the target.
    converter.convert(painted.image(), quarter, RowSpans(64));
    expectNear(nv12At(quarter, 8, 8), {235, 128, 128}, 8, 8);
}

} // namespace
