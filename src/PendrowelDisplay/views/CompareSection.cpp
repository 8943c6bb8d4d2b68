/*
 * Shows the model's check number on a card and passes the user's verdict back to the model. The
 * number is read again on each sync, and the button for a match is the section's default.
 */
#include "CompareSection.h"

#include <QAbstractButton>

#include "MenuFooter.h"
#include "MenuTexts.h"
#include "NumberCard.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/model/ModelTexts.h"

CompareSection::CompareSection(Model &model, QWidget *parent)
    : MenuSection(parent)
    , m_model(model)
    , m_card(new NumberCard(qText(menuTexts::carShowsNumber),
                            qText(menuTexts::nothingSentUntilConfirmed)))
{
    connect(m_card->matchButton(), &QAbstractButton::clicked, this, [this] {
        m_model.answer(true);
    });
    // A difference takes two steps in this order: the answer no, then a stop with the text to
    // show.
    connect(m_card->differButton(), &QAbstractButton::clicked, this, [this] {
        m_model.answer(false);
        m_model.stop(std::string(modeltexts::notSending));
    });
    addRow(m_card);
    addRow(new MenuFooter(model));
}

void CompareSection::sync()
{
    // Without a check number the card is given an empty text, so an earlier number does not stay.
    m_card->setNumber(QString::fromStdString(m_model.checkNumber().value_or("")));
}

QAbstractButton *CompareSection::defaultButton() const
{
    return m_card->matchButton();
}
