#pragma once

#include <QAbstractButton>

// A text that acts as a link: underlined, in the text colour, without any button chrome.
class LinkButton final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit LinkButton(const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
