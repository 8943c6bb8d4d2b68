#pragma once

#include <map>
#include <memory>

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;
class QSvgRenderer;

// An SVG document of 24 × 24 units around `children`: no fill, black strokes of width 2 with round
// caps and joins, the style of every icon and symbol the program draws.
QByteArray strokeDrawing(const char *children);

// A picture used as a template: only its shape counts, painted in the foreground colour it is
// given. Decoded from an SVG text of 24 × 24 units.
class TemplateImage
{
public:
    ~TemplateImage();

    // None when the text is not an SVG document that renders.
    static std::unique_ptr<TemplateImage> decode(const QByteArray &svg);

    // Paints the shape scaled into `target` in `foreground`.
    void paint(QPainter &painter, const QRectF &target, const QColor &foreground) const;

private:
    explicit TemplateImage(std::unique_ptr<QSvgRenderer> renderer);

    std::unique_ptr<QSvgRenderer> m_renderer;
};

// A fixed table of named SVG texts whose images are decoded once each, on first request, and kept
// for the life of the table. A text that fails to decode gives none and is tried again next time.
// Main thread only.
class TemplateImages
{
public:
    explicit TemplateImages(std::map<QString, QByteArray> drawings);

    const std::map<QString, QByteArray> &drawings() const { return m_drawings; }

    // The image for `name`: the same object every time, or null for a name outside the table or a
    // drawing that does not decode.
    const TemplateImage *image(const QString &name);

private:
    std::map<QString, QByteArray> m_drawings;
    std::map<QString, std::unique_ptr<TemplateImage>> m_made;
};
