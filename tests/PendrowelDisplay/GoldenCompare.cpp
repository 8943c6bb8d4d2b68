/*
 * Measures how far two pictures are apart, pixel by pixel, and draws the diff picture in the same
 * pass. `goldenMismatch` wraps this for files: it rules out missing and unreadable ones first,
 * then compares with the default tolerance, and turns a failed result into text. The diff file is
 * written only when the sizes agree but the pixels do not.
 */
#include "GoldenCompare.h"

#include <algorithm>
#include <cstdlib>

#include <QColor>
#include <QDir>
#include <QFileInfo>

namespace {

// The largest difference counts, not the sum: (10, 20, 30) against (12, 20, 27) gives 3.
int channelDistance(QRgb one, QRgb other)
{
    return std::max({std::abs(qRed(one) - qRed(other)),
                     std::abs(qGreen(one) - qGreen(other)),
                     std::abs(qBlue(one) - qBlue(other)),
                     std::abs(qAlpha(one) - qAlpha(other))});
}

} // namespace

GoldenComparison
compareWithGolden(const QImage &picture, const QImage &golden, GoldenTolerance tolerance)
{
    GoldenComparison result;
    result.sameSize = picture.size() == golden.size();
    // The loops below use the golden's width and height for both pictures, so unequal sizes must
    // leave here, with `matches` false and `diff` null.
    if (!result.sameSize) {
        return result;
    }
    // Both must be in this format, as the rows are read below as plain QRgb values, one per pixel.
    const QImage actual = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage expected = golden.convertToFormat(QImage::Format_ARGB32);
    result.diff = QImage(expected.size(), QImage::Format_ARGB32);
    for (int y = 0; y < expected.height(); ++y) {
        const auto *actualRow = reinterpret_cast<const QRgb *>(actual.constScanLine(y));
        const auto *expectedRow = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
        auto *diffRow = reinterpret_cast<QRgb *>(result.diff.scanLine(y));
        for (int x = 0; x < expected.width(); ++x) {
            const int distance = channelDistance(actualRow[x], expectedRow[x]);
            // Recorded for tolerated pixels too, so it can be above 0 when no pixel counts as
            // differing.
            result.worstChannel = std::max(result.worstChannel, distance);
            if (distance > tolerance.channelTolerance) {
                ++result.differingPixels;
                diffRow[x] = qRgb(255, 0, 0);
            } else {
                // A quarter of the brightness is at most 63, which lets the pure red stand out.
                const int grey = qGray(expectedRow[x]) / 4;
                diffRow[x] = qRgb(grey, grey, grey);
            }
        }
    }
    const double pixels = static_cast<double>(expected.width()) * expected.height();
    // The limit is not rounded: 48 × 48 pixels at a share of 0.001 allow 2.304, so two pixels may
    // differ and three may not.
    result.matches =
        static_cast<double>(result.differingPixels) <= tolerance.differingShare * pixels;
    return result;
}

QString goldenMismatch(const QString &picture, const QString &golden, const QString &diffFile)
{
    if (!QFileInfo(golden).isFile()) {
        return QStringLiteral("no golden picture %1: make the goldens with scripts/update-goldens, "
                              "look at them, and commit them")
            .arg(golden);
    }
    const QImage actual(picture);
    const QImage expected(golden);
    // Null pictures must be caught before the comparison: two of them have equal sizes and no
    // differing pixels, so they would match.
    if (actual.isNull()) {
        return QStringLiteral("%1 is not a readable picture").arg(picture);
    }
    if (expected.isNull()) {
        return QStringLiteral("the golden %1 is not a readable picture").arg(golden);
    }
    const GoldenComparison comparison = compareWithGolden(actual, expected);
    if (comparison.matches) {
        return {};
    }
    // Must come before the save, since there is no diff picture for unequal sizes.
    if (!comparison.sameSize) {
        return QStringLiteral("%1 is %2 × %3 pixels, its golden %4 is %5 × %6")
            .arg(picture)
            .arg(actual.width())
            .arg(actual.height())
            .arg(golden)
            .arg(expected.width())
            .arg(expected.height());
    }
    // QImage::save does not create missing folders.
    QDir().mkpath(QFileInfo(diffFile).absolutePath());
    const bool written = comparison.diff.save(diffFile, "PNG");
    return QStringLiteral("%1 differs from its golden %2 in %3 pixels (a channel by up to %4); %5")
        .arg(picture, golden)
        .arg(comparison.differingPixels)
        .arg(comparison.worstChannel)
        .arg(written ? QStringLiteral("the differing pixels are red in ") + diffFile
                     : QStringLiteral("the diff picture could not be written to ") + diffFile);
}
