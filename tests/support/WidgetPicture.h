#pragma once

#include <cmath>

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QWidget>

#include "PendrowelDisplay/kit/LayOut.h"

// What a widget shows: laid out at its present size, on its window's background, at the
// application's pixels per point (two in the widget tests).
inline QImage picture(QWidget &widget)
{
    layOut(widget);
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The colour of the device pixel under a point given in points.
inline QColor colourAt(const QImage &picture, QPointF point)
{
    const qreal scale = picture.devicePixelRatio();
    return picture.pixelColor(static_cast<int>(std::floor(point.x() * scale)),
                              static_cast<int>(std::floor(point.y() * scale)));
}

// Whether some device pixel inside `area` (in points) has exactly `colour`.
inline bool showsColour(const QImage &picture, const QRectF &area, const QColor &colour)
{
    const qreal scale = picture.devicePixelRatio();
    const QRect pixels = QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            if (picture.pixel(x, y) == colour.rgba()) {
                return true;
            }
        }
    }
    return false;
}
