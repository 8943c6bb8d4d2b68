/*
 * Builds a numbered list as a widget, entirely in its constructor: a vertical layout takes one
 * horizontal row per item, the number's label at the left and the item's at the right. The items
 * are read only there, so a changed list needs a new widget.
 */
#include "Steps.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "TextLabel.h"
#include "Theme.h"
#include "Typeface.h"

namespace {

constexpr int stepsRowSpacing = 10;
constexpr int partSpacing = 12;
constexpr int numberWidth = 18;

} // namespace

Steps::Steps(const QStringList &items, QWidget *parent)
    : QWidget(parent)
{
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(stepsRowSpacing);

    const QFont numberFont = Typeface::font(QFont::DemiBold, 12);
    const QFont itemFont = Typeface::font(QFont::Normal, 13);
    // Qt's layouts align boxes, not baselines: the part with the smaller ascent moves down by the
    // difference, so that both first lines sit on one baseline.
    const int ascentDifference =
        QFontMetrics(itemFont).ascent() - QFontMetrics(numberFont).ascent();

    for (qsizetype index = 0; index < items.size(); ++index) {
        // Counting starts at 1 and pads to two digits: index 0 gives "01", index 11 gives "12".
        QLabel *number = textLabel(QStringLiteral("%1").arg(index + 1, 2, 10, QLatin1Char('0')),
                                   numberFont,
                                   Theme::dim,
                                   Wrap::no);
        number->setFixedWidth(numberWidth);
        QLabel *item = textLabel(items[index], itemFont, Theme::text, Wrap::yes);
        // At most one of the two margins is above zero: with ascents of 13 for the item and 12 for
        // the number, the number moves down by 1 and the item stays.
        number->setContentsMargins(0, std::max(0, ascentDifference), 0, 0);
        item->setContentsMargins(0, std::max(0, -ascentDifference), 0, 0);

        auto *row = new QHBoxLayout;
        row->setSpacing(partSpacing);
        row->addWidget(number, 0, Qt::AlignTop);
        row->addWidget(item, 1);
        rows->addLayout(row);
    }
}
