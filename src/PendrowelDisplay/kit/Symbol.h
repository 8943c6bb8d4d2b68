#pragma once

#include <QColor>
#include <QWidget>

#include "TemplateImage.h"

// The platform symbols the windows use, which Linux does not have: drawn here in the style of the
// tab icons and shown as templates in the foreground colour, each as large as the font size its
// place gives. Names: "slider.horizontal.3", "iphone", "info.circle", "laptopcomputer",
// "chevron.up.chevron.down", "checkmark", "display", "cursorarrow", "lock". Main thread only.
namespace Symbol {

const std::map<QString, QByteArray> &drawings();

// The symbol's image, decoded once; null for a name without a drawing.
const TemplateImage *image(const QString &name);

} // namespace Symbol

// A symbol as a square view as large as `fontPixels`, in one colour. A decoration: it has no
// accessible name.
class SymbolView final : public QWidget
{
    Q_OBJECT

public:
    SymbolView(const QString &name,
               qreal fontPixels,
               const QColor &colour,
               QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const TemplateImage *m_image;
    qreal m_side;
    QColor m_colour;
};
