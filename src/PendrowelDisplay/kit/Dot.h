#pragma once

#include <QColor>
#include <QWidget>

// A filled circle that marks a state beside its text. A decoration: it has no accessible name.
class Dot final : public QWidget
{
    Q_OBJECT

public:
    Dot(int diameter, const QColor &colour, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
};
