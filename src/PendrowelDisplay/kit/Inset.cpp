/*
 * Paints a card behind a vertical stack of widgets. The constructor builds the layout that `add`
 * appends to, and its 16-point margins keep the content clear of the border and rounded corners
 * that `paintEvent` draws across the whole widget.
 */
#include "Inset.h"

#include <QPainter>
#include <QVBoxLayout>

#include "Border.h"
#include "Theme.h"

namespace {

constexpr int padding = 16;
constexpr int insetSpacing = 14;
constexpr qreal cornerRadius = 12;

} // namespace

Inset::Inset(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QVBoxLayout(this))
{
    m_stack->setContentsMargins(padding, padding, padding, padding);
    m_stack->setSpacing(insetSpacing);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Inset::add(QWidget *content)
{
    m_stack->addWidget(content);
}

void Inset::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Border::paint(painter, rect(), cornerRadius, Theme::line, Theme::inset);
}
