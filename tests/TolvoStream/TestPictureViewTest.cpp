#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include "TolvoStream/testpicture/TestPictureWindow.h"
#include "support/BarCodeReader.h"
#include "support/CaseName.h"
#include "support/VirtualTime.h"

namespace {

using testCases::PrintTo;

SystemTime atMilliseconds(std::int64_t milliseconds)
{
    return SystemTime(std::chrono::milliseconds(milliseconds));
}

// The picture of a view of this many points, at one pixel per point unless told otherwise.
QImage render(const TestPictureView &view,
              int width,
              int height,
              SystemTime now,
              double pixelsPerPoint = 1)
{
    QImage image(QSize(width, height) * pixelsPerPoint, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.scale(pixelsPerPoint, pixelsPerPoint);
    view.draw(painter, QSizeF(width, height), now);
    return image;
}

bool isWhite(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) > 128;
}

std::optional<std::uint32_t> barCode(const QImage &image)
{
    return readBarCode([&](int x, int y) { return qGray(image.pixel(x, y)); },
                       image.width(),
                       image.height());
}

struct BarCodeCase
{
    std::string name;
    std::int64_t milliseconds = 0;
    std::vector<int> whiteColumns;
};

std::vector<BarCodeCase> barCodeCases()
{
    return {
        {"One", 1, {0, 25}},
        {"TopBit", 1 << 23, {0, 2}},
        {"OnlyTheLow24BitsCount", 1 << 24, {0}},
        {"AllBits", (1 << 24) - 1, {0,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                    14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
    };
}

class TestPictureFixture : public testing::Test
{
protected:
    VirtualTime time;
    TestPictureView view{time};
};

class BarCode : public TestPictureFixture, public testing::WithParamInterface<BarCodeCase>
{};

// On a view of 1,300 × 1,000 points the columns are 50 points wide and the bar 30 points high.
TEST_P(BarCode, ShowsTheMillisecondsAsWhiteColumns)
{
    const QImage image = render(view, 1300, 1000, atMilliseconds(GetParam().milliseconds));
    std::vector<int> white;
    for (int column = 0; column < 26; ++column) {
        if (isWhite(image, column * 50 + 25, 985)) {
            white.push_back(column);
        }
    }
    EXPECT_EQ(white, GetParam().whiteColumns);
}

INSTANTIATE_TEST_SUITE_P(TestPictureView, BarCode, testing::ValuesIn(barCodeCases()), CaseName());

TEST_F(TestPictureFixture, ReadsBackTheTimeItWasDrawnAt)
{
    for (const std::int64_t milliseconds : {0x1A2B3CLL, 0xABCDEFLL, 1767225600123LL}) {
        const QImage image = render(view, 1280, 732, atMilliseconds(milliseconds));
        EXPECT_EQ(barCode(image), std::uint32_t(milliseconds & 0xFFFFFF)) << milliseconds;
    }
}

struct BarSizeCase
{
    std::string name;
    int width = 0;
    int height = 0;
    int barHeight = 0;
    int whiteColumnWidth = 0;
};

class BarSize : public TestPictureFixture, public testing::WithParamInterface<BarSizeCase>
{};

TEST_P(BarSize, GrowsWithTheViewButNotBelowSixteenPoints)
{
    const BarSizeCase &size = GetParam();
    const QImage image = render(view, size.width, size.height, atMilliseconds(0));
    int high = 0;
    while (high < size.height && isWhite(image, 2, size.height - 1 - high)) {
        ++high;
    }
    int wide = 0;
    while (wide < size.width && isWhite(image, wide, size.height - 1)) {
        ++wide;
    }
    EXPECT_EQ(high, size.barHeight);
    EXPECT_EQ(wide, size.whiteColumnWidth);
}

INSTANTIATE_TEST_SUITE_P(TestPictureView,
                         BarSize,
                         testing::Values(BarSizeCase{"Tall", 1300, 1000, 30, 51},
                                         BarSizeCase{"Short", 1300, 400, 16, 51},
                                         BarSizeCase{"HalfAPointRoundsUp", 1300, 850, 26, 51}),
                         CaseName());

void click(QWidget &widget, QPointF at)
{
    QMouseEvent press(QEvent::MouseButtonPress,
                      at,
                      widget.mapToGlobal(at),
                      Qt::LeftButton,
                      Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

TEST_F(TestPictureFixture, KeepsTheLatestTwelveClicksAndDrawsThem)
{
    view.resize(1300, 1000);
    for (int i = 0; i < 13; ++i) {
        click(view, QPointF(100 + 60 * i, 940));
    }
    ASSERT_EQ(view.clicks().size(), 12u);
    EXPECT_EQ(view.clicks().front(), QPointF(160, 940));

    const QImage image = render(view, 1300, 1000, atMilliseconds(0));
    EXPECT_FALSE(image.pixelColor(100, 940).green() > 128) << "the oldest dot is gone";
    EXPECT_EQ(image.pixelColor(160, 940), QColor(0x34, 0xC7, 0x59));
    EXPECT_EQ(image.pixelColor(160 + 12, 940), QColor(0x34, 0xC7, 0x59)) << "28 points across";
    EXPECT_EQ(image.pixelColor(160 + 15, 940), QColor(Qt::black));
}

TEST_F(TestPictureFixture, ReportsClicksInPointsOfTheDisplay)
{
    TestPictureView doubled(time, 2);
    doubled.resize(2560, 1464);
    std::vector<QPointF> reported;
    doubled.setOnClick([&](QPointF point) { reported.push_back(point); });
    click(doubled, QPointF(201.4, 400.4));

    ASSERT_EQ(reported.size(), 1u);
    EXPECT_DOUBLE_EQ(reported[0].x(), 100.7);
    EXPECT_DOUBLE_EQ(reported[0].y(), 200.2);
    EXPECT_EQ(TestPictureWindow::clickMessage(reported[0]),
              "the test picture was clicked at 100,200 in the display");
}

// The window keeps what does not change between frames; what it shows must still be the whole
// picture of the moment, at every size it is given.
TEST_F(TestPictureFixture, PaintsTheWholePictureOfTheMomentAtEachSize)
{
    for (const double pixelsPerPoint : {1.0, 2.0}) {
        TestPictureView shown(time, pixelsPerPoint);
        for (const QSize points : {QSize(640, 400), QSize(800, 500), QSize(640, 400)}) {
            time.advance(std::chrono::milliseconds(1234));
            shown.resize(points * pixelsPerPoint);
            const QImage painted = shown.grab().toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(
                painted,
                render(shown, points.width(), points.height(), time.wallNow(), pixelsPerPoint))
                << points.width() << " x " << points.height() << " points at " << pixelsPerPoint;
        }
    }
}

TEST_F(TestPictureFixture, WithoutAScreenNothingIsPutUp)
{
    const auto shown =
        TestPictureWindow::show({time, time}, nullptr, QRect(0, 0, 1280, 800), 640, {});
    EXPECT_FALSE(shown.has_value());
    EXPECT_EQ(time.pendingTimers(), 0u);
}

} // namespace
