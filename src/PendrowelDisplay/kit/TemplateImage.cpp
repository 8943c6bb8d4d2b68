/*
 * Turns SVG text into shapes that can be painted in a chosen colour, and keeps decoded shapes by
 * name. TemplateImages passes a stored text to decode on the first request and answers later ones
 * from its map; paint renders the shape into a temporary image, recolours it there and draws the
 * result.
 */
#include "TemplateImage.h"

#include <cmath>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

QByteArray strokeDrawing(const char *children)
{
    return QByteArrayLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" "
               "viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#000\" stroke-width=\"2\" "
               "stroke-linecap=\"round\" stroke-linejoin=\"round\">")
        + children + QByteArrayLiteral("</svg>");
}

TemplateImage::TemplateImage(std::unique_ptr<QSvgRenderer> renderer)
    : m_renderer(std::move(renderer))
{}

// Defined here because the unique_ptr needs the complete QSvgRenderer to delete it, and the header
// only declares that class.
TemplateImage::~TemplateImage() = default;

std::unique_ptr<TemplateImage> TemplateImage::decode(const QByteArray &svg)
{
    auto renderer = std::make_unique<QSvgRenderer>();
    if (!renderer->load(svg) || !renderer->isValid()) {
        return nullptr;
    }
    return std::unique_ptr<TemplateImage>(new TemplateImage(std::move(renderer)));
}

void TemplateImage::paint(QPainter &painter, const QRectF &target, const QColor &foreground) const
{
    // The shape is drawn alone at the device's resolution, then takes the colour where it is.
    const QTransform toDevice = painter.deviceTransform();
    // The length of the transformed x unit vector, so a rotation alone leaves it at 1. A 13 × 13
    // target at scale 1.5 needs 19.5, hence an image of 20 × 20 pixels.
    const qreal scale = std::hypot(toDevice.m11(), toDevice.m12());
    QImage shape(std::ceil(target.width() * scale),
                 std::ceil(target.height() * scale),
                 QImage::Format_ARGB32_Premultiplied);
    shape.setDevicePixelRatio(scale);
    shape.fill(Qt::transparent);
    {
        // The enclosing block ends this painter before the image is drawn below.
        QPainter onShape(&shape);
        onShape.setRenderHint(QPainter::Antialiasing);
        m_renderer->render(&onShape, QRectF(QPointF(0, 0), target.size()));
        // SourceIn keeps the alpha already drawn and replaces the colour: a half-transparent black
        // edge becomes a half-transparent foreground edge.
        onShape.setCompositionMode(QPainter::CompositionMode_SourceIn);
        onShape.fillRect(QRectF(QPointF(0, 0), target.size()), foreground);
    }
    painter.drawImage(target.topLeft(), shape);
}

TemplateImages::TemplateImages(std::map<QString, QByteArray> drawings)
    : m_drawings(std::move(drawings))
{}

const TemplateImage *TemplateImages::image(const QString &name)
{
    if (const auto made = m_made.find(name); made != m_made.end()) {
        return made->second.get();
    }
    const auto drawing = m_drawings.find(name);
    if (drawing == m_drawings.end()) {
        return nullptr;
    }
    std::unique_ptr<TemplateImage> decoded = TemplateImage::decode(drawing->second);
    if (!decoded) {
        return nullptr;
    }
    return m_made.emplace(name, std::move(decoded)).first->second.get();
}
