/*
 * Exercises the comparison on plain one-colour pictures, where the number of changed pixels and
 * the size of each change are known exactly. The first two tests compare images in memory, with
 * cases on both sides of the default tolerance. The others save PNG files in a temporary folder
 * and check the account that comes back, along with the diff picture.
 */
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "GoldenCompare.h"

namespace {

// A 100 × 100 golden: 10 000 pixels, so 0.1 % is 10 of them.
QImage golden()
{
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 200));
    return image;
}

// The golden with the first `count` pixels of its top rows changed by `by` in one channel.
QImage strayed(int count, int by, int channel)
{
    QImage image = golden();
    for (int index = 0; index < count; ++index) {
        // Pixels are taken row by row: index 250 is column 50 of row 2.
        QColor colour = image.pixelColor(index % 100, index / 100);
        const int values[] = {colour.red(), colour.green(), colour.blue(), colour.alpha()};
        int changed[4] = {values[0], values[1], values[2], values[3]};
        // The result must stay within 0 to 255, or QColor becomes invalid. Alpha starts at 255, so
        // it can only be lowered; red starts at 40 and has room for the 50 used below.
        changed[channel] = values[channel] + by;
        image.setPixelColor(index % 100,
                            index / 100,
                            QColor(changed[0], changed[1], changed[2], changed[3]));
    }
    return image;
}

TEST(GoldenCompare, AllowsSmallDifferencesOnFewPixels)
{
    struct Case
    {
        const char *what;
        QImage picture;
        bool matches;
        qsizetype differing;
    };

    // A change of 2 is still within the channel tolerance, so even 10 000 such pixels count as
    // none. A change of 3 counts, and then the share decides: ten pixels are just allowed, eleven
    // are too many.
    const Case cases[] = {
        {"the same", golden(), true, 0},
        {"every pixel off by 2", strayed(10'000, 2, 0), true, 0},
        {"every pixel off by -2 in blue", strayed(10'000, -2, 2), true, 0},
        {"ten pixels off by 3", strayed(10, 3, 1), true, 10},
        {"eleven pixels off by 3", strayed(11, 3, 1), false, 11},
        {"eleven pixels off in alpha", strayed(11, -3, 3), false, 11},
        {"half the picture far off", strayed(5'000, 50, 0), false, 5'000},
    };
    for (const Case &given : cases) {
        SCOPED_TRACE(given.what);
        const GoldenComparison comparison = compareWithGolden(given.picture, golden());
        EXPECT_EQ(comparison.matches, given.matches);
        EXPECT_EQ(comparison.differingPixels, given.differing);
    }
}

TEST(GoldenCompare, PicturesOfAnotherSizeNeverMatch)
{
    // One row shorter, with every remaining pixel equal: the size alone must decide.
    const GoldenComparison comparison = compareWithGolden(golden().copy(0, 0, 100, 99), golden());
    EXPECT_FALSE(comparison.sameSize);
    EXPECT_FALSE(comparison.matches);
}

TEST(GoldenCompare, AMismatchLeavesADiffPictureWithTheDifferingPixelsInRed)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("picture.png"));
    const QString goldenFile = folder.filePath(QStringLiteral("golden.png"));
    // The "diffs" folder does not exist yet, so this also covers its creation.
    const QString diff = folder.filePath(QStringLiteral("diffs/picture.png"));
    // Changes columns 0 to 19 of the top row, from red 40 to 80.
    ASSERT_TRUE(strayed(20, 40, 0).save(picture));
    ASSERT_TRUE(golden().save(goldenFile));

    const QString account = goldenMismatch(picture, goldenFile, diff);

    EXPECT_TRUE(account.contains(QStringLiteral("20 pixels"))) << account.toStdString();
    EXPECT_TRUE(account.contains(diff)) << account.toStdString();
    const QImage written(diff);
    // Reading pixels makes sense only once the diff is known to have loaded at full size.
    ASSERT_EQ(written.size(), QSize(100, 100));
    // Column 19 is the last changed pixel and column 20 the first untouched one. There the
    // golden's (40, 120, 200) has a grey value of 105, dimmed to 26.
    EXPECT_EQ(written.pixelColor(19, 0), QColor(Qt::red));
    EXPECT_NE(written.pixelColor(20, 0), QColor(Qt::red));
    EXPECT_TRUE(goldenMismatch(goldenFile, goldenFile, diff).isEmpty());
}

TEST(GoldenCompare, NamesAMissingGolden)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(golden().save(picture));
    // Never written, so only the check for the golden's existence can produce the account.
    const QString missing = folder.filePath(QStringLiteral("goldens/menu-idle.png"));

    const QString account =
        goldenMismatch(picture, missing, folder.filePath(QStringLiteral("d.png")));

    EXPECT_TRUE(account.startsWith(QStringLiteral("no golden picture ") + missing))
        << account.toStdString();
    EXPECT_TRUE(account.contains(QStringLiteral("scripts/update-goldens")));
}

} // namespace
