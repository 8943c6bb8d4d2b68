/*
 * Shows one step as a label whose own text is the title, with a badge painted into the margin left
 * free for it. Font, colour and accessible name follow from m_current, which is fixed at
 * construction, and m_done; restyle() works them out at the start and after each real change. When
 * painting, QLabel draws the title first, then one of three badges is added: done, current or
 * plain.
 */
#include "SetupStep.h"

#include <QPainter>

#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/Symbol.h"
#include "PendrowelDisplay/kit/SystemFont.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"
#include "SetupTexts.h"
#include "core/Placeholders.h"

namespace {

constexpr qreal badgeSide = 24;
constexpr int titleGap = 12;
constexpr qreal titlePixels = 14;
constexpr qreal checkmarkPixels = 11;
constexpr qreal numberPixels = 12;
constexpr qreal stepRingWidth = 1;

} // namespace

SetupStep::SetupStep(int number, const QString &title, bool current, QWidget *parent)
    : QLabel(parent)
    , m_number(number)
    , m_title(title)
    , m_current(current)
{
    setTextFormat(Qt::PlainText);
    setText(title);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The title starts at 24 + 12 = 36 px, leaving x = 0 to 24 for the badge and a gap of 12.
    setContentsMargins(static_cast<int>(badgeSide) + titleGap, 0, 0, 0);
    // Keeps the badge whole when the title's line is lower than 24 px.
    setMinimumHeight(static_cast<int>(badgeSide));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    restyle();
}

void SetupStep::setDone(bool done)
{
    if (done == m_done) {
        return;
    }
    m_done = done;
    restyle();
    // Needed besides restyle(): a step that is not current has the same font and colour before and
    // after, so nothing else would ask for the new badge to be drawn.
    update();
}

void SetupStep::restyle()
{
    const bool standsOut = m_current && !m_done;
    setFont(SystemFont::font(standsOut ? QFont::DemiBold : QFont::Normal, titlePixels));
    QPalette colours = palette();
    colours.setColor(QPalette::All, QPalette::WindowText, standsOut ? Theme::text : Theme::muted);
    setPalette(colours);
    setAccessibleName(
        m_done ? qText(fillIn(setupTexts::stepDone, {{"step", m_title.toStdString()}})) : m_title);
}

void SetupStep::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred on the label's height: at 30 px the badge starts at y = 3.
    const QRectF badge(0, (height() - badgeSide) / 2, badgeSide, badgeSide);

    if (m_done) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::greenWash);
        painter.drawEllipse(badge);
        // Without the image the step still gets its green disc, only with no mark on it.
        if (const TemplateImage *checkmark = Symbol::image(QStringLiteral("checkmark"))) {
            QRectF square(0, 0, checkmarkPixels, checkmarkPixels);
            square.moveCenter(badge.center());
            checkmark->paint(painter, square, Theme::green);
        }
        // Done wins over current, so a finished step shows neither the white disc nor its number.
        return;
    }

    const bool current = m_current;
    if (current) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::white);
        painter.drawEllipse(badge);
    } else {
        // The ring lies inside the badge.
        const qreal half = stepRingWidth / 2;
        painter.setPen(QPen(Theme::outline, stepRingWidth));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so moving the path in by 0.5 puts the 1 px ring's outer
        // edge exactly on the badge's edge.
        painter.drawEllipse(badge.adjusted(half, half, -half, -half));
    }
    painter.setFont(Typeface::font(current ? QFont::Bold : QFont::DemiBold, numberPixels));
    painter.setPen(current ? Theme::ink : Theme::muted);
    painter.drawText(badge, Qt::AlignCenter, QString::number(m_number));
}
