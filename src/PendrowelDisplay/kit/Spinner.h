#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// The small indeterminate progress spinner: twelve spokes in one colour, the muted one unless
// told otherwise, the brightest turning once a second. It turns only while shown, so a picture
// rendered of it is always the same.
class Spinner final : public QWidget
{
    Q_OBJECT

public:
    explicit Spinner(QWidget *parent = nullptr);
    // Spokes in `colour`, for a spinner on a background other than the window's.
    explicit Spinner(const QColor &colour, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_colour;
    QTimer m_tick;
    int m_lead = 0; // the brightest spoke, clockwise from the top
};
