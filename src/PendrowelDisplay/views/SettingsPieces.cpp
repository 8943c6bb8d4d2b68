/*
 * Builds headings, rows and cards from Qt layouts and leaves to the paint handlers only the card's
 * background and the rules between rows. A cell leaves room for its rule in its bottom margin and
 * paintEvent later fills exactly that strip, so both must use the same height. A group stacks
 * cells without gaps, so the cells' own padding and rules are what keeps them apart. Text changes
 * after construction go through setTextIfChanged.
 */
#include "SettingsPieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "PendrowelDisplay/kit/Border.h"
#include "PendrowelDisplay/kit/TextLabel.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"

namespace {

constexpr qreal headingLetterSpacing = 0.7;
constexpr int headingSpacing = 8;

constexpr int cellSpacing = 16;
constexpr int cellSidePadding = 16;
constexpr int cellEndPadding = 13;
constexpr int cellLineSpacing = 3;
constexpr int ruleHeight = 1;

constexpr qreal groupCornerRadius = 12;

} // namespace

SettingsHeading::SettingsHeading(const QString &title,
                                 const std::optional<QString> &trailing,
                                 QWidget *parent)
    : QWidget(parent)
{
    QFont titleFont = Typeface::font(QFont::DemiBold, 12);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, headingLetterSpacing);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(headingSpacing);
    line->addWidget(textLabel(capitals(title), titleFont, Theme::muted, Wrap::no),
                    0,
                    Qt::AlignBottom);
    // The stretch takes all spare width: it pushes a trailing text to the right end and, without
    // one, keeps the title at the left.
    line->addStretch(1);
    if (trailing) {
        line->addWidget(
            textLabel(*trailing, Typeface::font(QFont::Normal, 12), Theme::muted, Wrap::no),
            0,
            Qt::AlignBottom);
    }
}

QString SettingsHeading::capitals(const QString &title)
{
    // QString's case mapping is Unicode's default one; QLocale's would follow the language.
    return title.toUpper();
}

SettingsCell::SettingsCell(const QString &title,
                           const std::optional<QString> &note,
                           bool last,
                           QWidget *trailing,
                           const Look &look,
                           QWidget *parent)
    : QWidget(parent)
    , m_title(textLabel(title, Typeface::font(look.titleWeight, 14), Theme::text, Wrap::no))
    , m_note(textLabel(note.value_or(QString()),
                       Typeface::font(QFont::Normal, 12),
                       Theme::muted,
                       Wrap::yes))
    , m_last(last)
{
    // The label is made even without a note, so that setNote can show one later. While hidden it
    // takes no height, nor the 3 px of spacing above it.
    m_note->setVisible(note.has_value());
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(cellLineSpacing);
    texts->addWidget(m_title);
    texts->addWidget(m_note);

    auto *line = new QHBoxLayout(this);
    // A row that is not the last gets 13 + 1 = 14 px at the bottom, so the rule lies below the
    // padding; the last row gets 13.
    line->setContentsMargins(cellSidePadding,
                             cellEndPadding,
                             cellSidePadding,
                             cellEndPadding + (last ? 0 : ruleHeight));
    line->setSpacing(0);
    // leadingSpacing counts only together with a leading view; without one the texts start right
    // at the side padding.
    if (look.leading != nullptr) {
        line->addWidget(look.leading, 0, Qt::AlignVCenter);
        line->addSpacing(look.leadingSpacing);
    }
    // The texts take the flexible space, so that a note wraps beside the trailing view instead
    // of widening the row.
    line->addLayout(texts, 1);
    line->setAlignment(texts, Qt::AlignVCenter);
    if (trailing != nullptr) {
        line->addSpacing(cellSpacing);
        line->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SettingsCell::setTitle(const QString &title)
{
    setTextIfChanged(*m_title, title);
}

void SettingsCell::setNote(const std::optional<QString> &note)
{
    // With no note the old text stays in the label, and only its visibility changes.
    if (note) {
        setTextIfChanged(*m_note, *note);
    }
    m_note->setVisible(note.has_value());
}

void SettingsCell::paintEvent(QPaintEvent *)
{
    if (m_last) {
        return;
    }
    QPainter painter(this);
    // In a cell 50 px high the rule fills the pixel row y = 49, inside the bottom margin and clear
    // of the child widgets.
    painter.fillRect(QRect(0, height() - ruleHeight, width(), ruleHeight), Theme::line);
}

SettingsGroup::SettingsGroup(std::initializer_list<QWidget *> rows, QWidget *parent)
    : QWidget(parent)
    , m_rows(new QVBoxLayout(this))
{
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // The first rows take the same path as later ones, so the order given is the order from top to
    // bottom.
    for (QWidget *row : rows) {
        add(row);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SettingsGroup::add(QWidget *row)
{
    // Must come before show(): the layout makes the row a child of the card, and a widget shown
    // without a parent would open as a window of its own. The row must not be null.
    m_rows->addWidget(row);
    // A row added to a card on screen stays hidden unless told otherwise.
    row->show();
}

void SettingsGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Border::paint(painter, rect(), groupCornerRadius, Theme::line, Theme::inset);
}

void setTextIfChanged(QLabel &label, const QString &text)
{
    if (label.text() != text) {
        label.setText(text);
    }
}
