/*
 * Fills a widget of fixed height 1 with the line colour, leaving its width to the layout.
 */
#include "Rule.h"

#include <QPainter>

#include "Theme.h"

Rule::Rule(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Rule::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::line);
}
