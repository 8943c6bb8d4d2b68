#pragma once

#include <QWidget>

// The small screen drawn beside a car's name, 64 × 40: a screen with its picture area when a car
// waits, an empty dashed outline when none does. A decoration: it has no accessible name.
class ScreenGlyph final : public QWidget
{
    Q_OBJECT

public:
    enum class Look {
        waiting,
        empty,
    };

    explicit ScreenGlyph(Look look, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};
