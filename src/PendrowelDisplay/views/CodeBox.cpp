/*
 * Shows an image in a fixed white square, or a spinner while there is none. setCode keeps the
 * image and switches the spinner, and paintEvent draws what was kept.
 */
#include "CodeBox.h"

#include <QHBoxLayout>
#include <QPainter>

#include "MenuTexts.h"
#include "PendrowelDisplay/kit/Shapes.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/Spinner.h"
#include "PendrowelDisplay/kit/Theme.h"

namespace {

constexpr int codeSide = 112;
constexpr int padding = 6;
constexpr qreal codeBoxCornerRadius = 10;

} // namespace

CodeBox::CodeBox(QWidget *parent)
    : QWidget(parent)
    // The window's muted colour hardly shows on white.
    , m_spinner(new Spinner(Theme::ink, this))
{
    // The side is 112 + 2 * 6 = 124, which leaves 6 of white on each side of the image.
    setFixedSize(codeSide + 2 * padding, codeSide + 2 * padding);
    auto *centre = new QHBoxLayout(this);
    centre->setContentsMargins(padding, padding, padding, padding);
    centre->addWidget(m_spinner, 0, Qt::AlignCenter);
}

void CodeBox::setCode(const std::optional<QImage> &code)
{
    // Copies of one QImage share a cache key, so no pixels are compared; an equal picture made
    // separately counts as new. A first call without an image changes nothing, as the spinner
    // already shows.
    const bool same =
        code.has_value() == m_code.has_value() && (!code || code->cacheKey() == m_code->cacheKey());
    if (same) {
        return;
    }
    m_code = code;
    m_spinner->setVisible(!m_code);
    setAccessibleName(m_code ? qText(menuTexts::codeToScan) : QString());
    update();
}

void CodeBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::rounded(rect(), codeBoxCornerRadius), Theme::white);
    if (m_code) {
        // Nearest-neighbour scaling keeps every module a sharp black or white square.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(padding, padding, codeSide, codeSide), *m_code);
    }
}
