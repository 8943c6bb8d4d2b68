/*
 * Keeps SVG drawings in a table by name and shows them as widgets in one colour. The table is
 * built on the first call of drawings; symbols copies it into one shared TemplateImages, which
 * decodes a drawing when its name is first asked for. SymbolView looks its image up once, in its
 * constructor, and uses it for each paint.
 */
#include "Symbol.h"

#include <cmath>

#include <QPainter>

namespace {

// One cache for the whole process. It owns the images until static objects are destroyed at exit,
// which is why a SymbolView can hold a plain pointer.
TemplateImages &symbols()
{
    static TemplateImages symbols(Symbol::drawings());
    return symbols;
}

} // namespace

const std::map<QString, QByteArray> &Symbol::drawings()
{
    // Strokes are 2 units wide and reach 1 unit past their path, so a path must stay at least 1
    // unit inside the 24 × 24 square: the frame of "display", from x = 2 to 22, covers 1 to 23.
    static const std::map<QString, QByteArray> drawings{
        // Three rails, each with its knob at a different place.
        {QStringLiteral("slider.horizontal.3"),
         strokeDrawing("<path d=\"M3 6h10M17 6h4M3 12h4M11 12h10M3 18h9M16 18h5\"/>"
                       "<circle cx=\"15\" cy=\"6\" r=\"2\"/>"
                       "<circle cx=\"9\" cy=\"12\" r=\"2\"/>"
                       "<circle cx=\"14\" cy=\"18\" r=\"2\"/>")},
        {QStringLiteral("iphone"),
         strokeDrawing("<rect x=\"6\" y=\"2\" width=\"12\" height=\"20\" rx=\"3\"/>"
                       "<path d=\"M11 18h2\"/>")},
        {QStringLiteral("info.circle"),
         strokeDrawing("<circle cx=\"12\" cy=\"12\" r=\"10\"/>"
                       "<path d=\"M12 16.5v-5M12 7.5h.01\"/>")},
        {QStringLiteral("laptopcomputer"),
         strokeDrawing("<rect x=\"4\" y=\"5\" width=\"16\" height=\"11\" rx=\"2\"/>"
                       "<path d=\"M2 19.5h20\"/>")},
        {QStringLiteral("chevron.up.chevron.down"),
         strokeDrawing("<path d=\"M8 9l4-4 4 4M8 15l4 4 4-4\"/>")},
        {QStringLiteral("checkmark"), strokeDrawing("<path d=\"M4.5 12.5l5 5 10-11\"/>")},
        {QStringLiteral("display"),
         strokeDrawing("<rect x=\"2\" y=\"3\" width=\"20\" height=\"14\" rx=\"2\"/>"
                       "<path d=\"M8 21h8M12 17v4\"/>")},
        {QStringLiteral("cursorarrow"),
         strokeDrawing("<path d=\"M6 3v16l4.5-4.5 3 6.5 2.5-1.2-3-6.3H19z\"/>")},
        {QStringLiteral("lock"),
         strokeDrawing("<rect x=\"5\" y=\"11\" width=\"14\" height=\"10\" rx=\"2\"/>"
                       "<path d=\"M8 11V7a4 4 0 0 1 8 0v4\"/>")},
    };
    return drawings;
}

const TemplateImage *Symbol::image(const QString &name)
{
    return symbols().image(name);
}

SymbolView::SymbolView(const QString &name, qreal fontPixels, const QColor &colour, QWidget *parent)
    : QWidget(parent)
    , m_image(Symbol::image(name))
    , m_side(fontPixels)
    , m_colour(colour)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SymbolView::sizeHint() const
{
    // Rounded up so that a fractional size fits: 13.5 gives a 14 × 14 widget, in which paintEvent
    // centres the square with 0.25 on each side.
    const int side = static_cast<int>(std::ceil(m_side));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent *)
{
    if (!m_image) {
        return;
    }
    QPainter painter(this);
    const QSizeF area(size());
    const QRectF square(QPointF((area.width() - m_side) / 2, (area.height() - m_side) / 2),
                        QSizeF(m_side, m_side));
    m_image->paint(painter, square, m_colour);
}
