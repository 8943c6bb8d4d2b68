#pragma once

#include <QWidget>

// A hairline across the full width: one point high, in the line colour.
class Rule final : public QWidget
{
    Q_OBJECT

public:
    explicit Rule(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
