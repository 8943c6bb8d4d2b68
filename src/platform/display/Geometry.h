#pragma once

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
