#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// One global coordinate space in points for every display: origin at the top left of the main
// display's layout, y growing downward.
struct PointF
{
    double x = 0;
    double y = 0;

    friend bool operator==(const PointF &, const PointF &) = default;
};

struct RectF
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }

    double minY() const { return y; }

    double maxX() const { return x + width; }

    double maxY() const { return y + height; }

    // Half-open: the right and bottom edges belong to the neighbour.
    bool contains(PointF point) const
    {
        return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
    }

    RectF grown(double margin) const
    {
        return {x - margin, y - margin, width + 2 * margin, height + 2 * margin};
    }

    friend bool operator==(const RectF &, const RectF &) = default;
};

// Whole pixels of one layout, for backends that count in pixels.
struct PixelPoint
{
    int x = 0;
    int y = 0;
};

struct PixelSize
{
    int width = 0;
    int height = 0;

    friend bool operator==(const PixelSize &, const PixelSize &) = default;
};

struct PixelRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int right() const { return x + width; }

    int bottom() const { return y + height; }

    PixelRect movedBy(PixelPoint delta) const { return {x + delta.x, y + delta.y, width, height}; }

    // Half-open, as a display server counts a pixel of a monitor.
    bool contains(PixelPoint point) const
    {
        return point.x >= x && point.x < right() && point.y >= y && point.y < bottom();
    }

    friend bool operator==(const PixelRect &, const PixelRect &) = default;
};

// Grows `size` to reach the rectangle's right and bottom edges.
inline void stretch(PixelSize &size, PixelRect rect)
{
    size.width = std::max(size.width, rect.right());
    size.height = std::max(size.height, rect.bottom());
}

// How many layout pixels one point spans, on every display of a window system alike: 2, as on a
// HiDPI screen, or 1 on a desktop at scale 1. Never below 1.
class PointScale
{
public:
    PointScale(int pixels = 2)
        : m_pixelsPerPoint(std::max(pixels, 1))
    {}

    int pixelsPerPoint() const { return m_pixelsPerPoint; }

    double toPixels(double points) const { return points * m_pixelsPerPoint; }

    double toPoints(double pixels) const { return pixels / m_pixelsPerPoint; }

    PixelSize toPixels(std::int32_t pointsWide, std::int32_t pointsHigh) const
    {
        return {pointsWide * m_pixelsPerPoint, pointsHigh * m_pixelsPerPoint};
    }

    // The nearest whole pixel.
    PixelPoint toPixels(PointF point) const
    {
        return {static_cast<int>(std::lround(toPixels(point.x))),
                static_cast<int>(std::lround(toPixels(point.y)))};
    }

    PointF toPoints(PixelPoint point) const { return {toPoints(point.x), toPoints(point.y)}; }

    RectF toPoints(PixelRect rect) const
    {
        return {toPoints(rect.x), toPoints(rect.y), toPoints(rect.width), toPoints(rect.height)};
    }

private:
    int m_pixelsPerPoint;
};
