#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;

// A check number to compare with another screen: what to look for, the number large and centred,
// "They match" (the default button) and "Not the same", and what a mismatch means.
class NumberCard final : public QWidget
{
    Q_OBJECT

public:
    NumberCard(const QString &prompt, const QString &note, QWidget *parent = nullptr);

    void setNumber(const QString &number);

    QAbstractButton *matchButton() const { return m_match; }

    QAbstractButton *differButton() const { return m_differ; }

private:
    QLabel *m_number;
    QAbstractButton *m_match;
    QAbstractButton *m_differ;
};
