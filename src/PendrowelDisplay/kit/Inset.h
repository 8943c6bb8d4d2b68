#pragma once

#include <QWidget>

class QVBoxLayout;

// A card: its content stacked at the left, 14 points apart, 16 points in from a rounded
// rectangle in the inset colour with a hairline border. It stretches to the width offered.
class Inset final : public QWidget
{
    Q_OBJECT

public:
    explicit Inset(QWidget *parent = nullptr);

    // Adds `content` at the bottom of the stack, as the card's child.
    void add(QWidget *content);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_stack;
};
