/*
 * Provides the column that sections fill and two helpers that assemble widgets for it. Subclasses
 * build pieces with column and glyphLine, then hand them to addRow, which appends them in call
 * order.
 */
#include "MenuSection.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int menuSectionRowSpacing = 16;
constexpr int glyphSpacing = 14;
constexpr int textSpacing = 4;
constexpr QSize glyphFrame{64, 40};

} // namespace

MenuSection::MenuSection(QWidget *parent)
    : QWidget(parent)
    , m_rows(new QVBoxLayout(this))
{
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(menuSectionRowSpacing);
}

void MenuSection::addRow(QWidget *row)
{
    // The layout makes the row a child of the section, which then owns it.
    m_rows->addWidget(row);
}

QWidget *MenuSection::column(int spacing, std::initializer_list<QWidget *> rows)
{
    // Created without a parent: it belongs to the caller until it is added to a layout.
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *row : rows) {
        layout->addWidget(row);
    }
    return widget;
}

QWidget *MenuSection::glyphLine(QWidget *glyph, std::initializer_list<QWidget *> texts)
{
    auto *frame = new QWidget;
    // The fixed frame makes the texts start at 64 + 14 = 78 points whatever the glyph's own width.
    frame->setFixedSize(glyphFrame);
    auto *centre = new QHBoxLayout(frame);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(glyph, 0, Qt::AlignCenter);

    auto *widget = new QWidget;
    auto *line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(glyphSpacing);
    line->addWidget(frame, 0, Qt::AlignVCenter);
    QWidget *textColumn = column(textSpacing, texts);
    // The stretch of 1 gives the texts all the width left beside the glyph.
    line->addWidget(textColumn, 1, Qt::AlignVCenter);
    return widget;
}
