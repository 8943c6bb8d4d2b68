#include "Row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "TextLabel.h"
#include "Theme.h"
#include "Typeface.h"

namespace {

constexpr int spacing = 12;
// The flexible space between the texts and the trailing view is never shorter than this.
constexpr int shortestSpace = 8;
constexpr int lineSpacing = 3;

} // namespace

Row::Row(const QString &title,
         const std::optional<QString> &note,
         QWidget *trailing,
         QWidget *parent)
    : QWidget(parent)
    , m_texts(new QVBoxLayout)
{
    QVBoxLayout *texts = m_texts;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(lineSpacing);
    texts->addWidget(textLabel(title, Typeface::font(QFont::Medium, 13), Theme::text, Wrap::no));

    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    // The texts take the flexible space themselves, so that a note wraps at the width left beside
    // the trailing view; they stay at the left.
    line->addLayout(texts, 1);
    line->addSpacing(spacing + shortestSpace + spacing);
    line->addWidget(trailing, 0, Qt::AlignVCenter);
    line->setAlignment(texts, Qt::AlignVCenter);
    setNote(note);
}

void Row::setNote(const std::optional<QString> &note)
{
    if (note && m_note == nullptr) {
        m_note = textLabel(*note, Typeface::font(QFont::Normal, 12), Theme::muted, Wrap::yes, this);
        m_texts->addWidget(m_note);
    }
    if (m_note == nullptr) {
        return;
    }
    if (note && m_note->text() != *note) {
        m_note->setText(*note);
    }
    m_note->setVisible(note.has_value());
}
