#pragma once

#include <QImage>
#include <QString>

// How far a picture may stray from its golden picture: a pixel differs when one of its channels
// (alpha included) is more than `channelTolerance` away, and at most `differingShare` of the
// pixels may differ. Pictures of different sizes never match.
struct GoldenTolerance
{
    int channelTolerance = 2;
    double differingShare = 0.001;
};

struct GoldenComparison
{
    bool matches = false;
    bool sameSize = false;
    qsizetype differingPixels = 0;
    int worstChannel = 0; // the largest difference of one channel
    // The golden picture dimmed, with each differing pixel in pure red; null when the sizes differ.
    QImage diff;
};

GoldenComparison
compareWithGolden(const QImage &picture, const QImage &golden, GoldenTolerance tolerance = {});

// Compares the PNG file `picture` with the PNG file `golden`. On a mismatch it writes the diff
// picture to `diffFile` (when the sizes allow one) and gives a readable account; an empty text
// when they match. A missing golden is named as such.
QString goldenMismatch(const QString &picture, const QString &golden, const QString &diffFile);
