#pragma once

#include <QTimer>
#include <QWidget>

// The small indeterminate progress spinner: twelve spokes in the muted colour, the brightest
// turning once a second. It turns only while shown, so a picture rendered of it is always the same.
class Spinner final : public QWidget
{
    Q_OBJECT

public:
    explicit Spinner(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_tick;
    int m_lead = 0; // the brightest spoke, clockwise from the top
};
