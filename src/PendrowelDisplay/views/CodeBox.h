#pragma once

#include <optional>

#include <QImage>
#include <QWidget>

class Spinner;

// The QR code for the phone to scan, on white with a quiet margin, each module a sharp square;
// a spinner stands in until the code is there.
class CodeBox final : public QWidget
{
    Q_OBJECT

public:
    explicit CodeBox(QWidget *parent = nullptr);

    void setCode(const std::optional<QImage> &code);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QImage> m_code;
    Spinner *m_spinner;
};
