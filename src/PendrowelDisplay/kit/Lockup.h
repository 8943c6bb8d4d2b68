#pragma once

#include <QWidget>

// The word mark: a white ring open on its right beside a white badge carrying the name in ink,
// 174 × 84 units at `height` / 84 points per unit. One element for assistive technology, named
// "Pendrowel".
class Lockup final : public QWidget
{
    Q_OBJECT

public:
    explicit Lockup(qreal height, QWidget *parent = nullptr);

    // The word mark's exact size in points; the widget is that, rounded up to whole points.
    QSizeF frame() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_unit; // points per unit
};
