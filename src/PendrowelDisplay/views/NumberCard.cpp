/*
 * Stacks a prompt, a large number label, two buttons and a note in one inset card; the number
 * label starts empty until setNumber fills it, and clicks are left to whoever connects to the two
 * buttons the header hands out.
 */
#include "NumberCard.h"

#include <QLabel>
#include <QVBoxLayout>

#include "MenuTexts.h"
#include "PendrowelDisplay/kit/Inset.h"
#include "PendrowelDisplay/kit/Primary.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/SystemFont.h"
#include "PendrowelDisplay/kit/TextLabel.h"
#include "PendrowelDisplay/kit/Theme.h"
#include "PendrowelDisplay/kit/Typeface.h"

NumberCard::NumberCard(const QString &prompt, const QString &note, QWidget *parent)
    : QWidget(parent)
    , m_number(textLabel({}, SystemFont::monospaced(QFont::DemiBold, 34), Theme::text, Wrap::no))
    , m_match(new Primary(qText(menuTexts::match), true))
    , m_differ(new Primary(qText(menuTexts::differ), false))
{
    m_number->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto *card = new Inset;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    card->add(textLabel(prompt, Typeface::font(QFont::Normal, 13), Theme::muted, Wrap::yes));
    card->add(m_number);
    card->add(m_match);
    card->add(m_differ);
    card->add(textLabel(note, Typeface::font(QFont::Normal, 12), Theme::muted, Wrap::yes));
}

// Touches only the label, so a new number can replace the old one while the buttons and whatever
// is connected to them stay as they are.
void NumberCard::setNumber(const QString &number)
{
    showText(*m_number, number);
}
