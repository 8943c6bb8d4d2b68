#pragma once

#include <deque>
#include <functional>

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "core/Clock.h"

class QPainter;

// The test picture: black, with a running clock to the millisecond, a field of filler text, the
// same milliseconds as a 24-bit bar code along the bottom edge, and a green dot at each of the
// latest clicks. Every frame sent thus carries the moment it was drawn, and the dots show where
// clicks (the car's touches among them) landed. Sizes are in points of the display; the view
// draws `pixelsPerPoint` of its pixels for each. Main thread only.
class TestPictureView final : public QWidget
{
    Q_OBJECT

public:
    using ClickHandler = std::function<void(QPointF)>;

    static constexpr std::size_t maxClicks = 12;

    explicit TestPictureView(const Clock &clock,
                             double pixelsPerPoint = 1,
                             QWidget *parent = nullptr);

    // Told each click, in points from the top-left corner.
    void setOnClick(ClickHandler handler);

    // The latest clicks, oldest first.
    const std::deque<QPointF> &clicks() const { return m_clicks; }

    // Draws the whole picture for a view of this size in points, as of `now`.
    void draw(QPainter &painter, QSizeF size, SystemTime now) const;

    // Has the parts that change with time (the clock and the bar code) drawn anew.
    void redrawMoment();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // What stays: the black ground and the filler text.
    void drawBackdrop(QPainter &painter, QSizeF size) const;
    // What changes: the dots, the clock and the bar code.
    void drawMoment(QPainter &painter, QSizeF size, SystemTime now) const;

    const Clock &m_clock;
    double m_pixelsPerPoint;
    QString m_filler;
    ClickHandler m_onClick;
    std::deque<QPointF> m_clicks;
    QImage m_backdrop; // drawBackdrop at the view's size in pixels
};
