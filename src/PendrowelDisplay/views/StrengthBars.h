#pragma once

#include <QWidget>

// The connection's strength as four bars of rising height: the lit ones amber while the
// connection is weak or fair, accent from good upwards. Assistive technology reads it as a
// sentence.
class StrengthBars final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int most = 4;

    explicit StrengthBars(QWidget *parent = nullptr);

    // 0 (not measured yet) to 4.
    void setStrength(int strength);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_strength = -1;
};
