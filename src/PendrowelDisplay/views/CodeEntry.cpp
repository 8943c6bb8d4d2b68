/*
 * Puts a toggle button in a row above a code field. A click flips only the model's flag; the
 * button's text and the field's visibility follow in sync, which therefore has to run after the
 * change and once before the first showing, as the button starts without text.
 */
#include "CodeEntry.h"

#include <QVBoxLayout>

#include "CodeField.h"
#include "MenuTexts.h"
#include "PendrowelDisplay/kit/Outline.h"
#include "PendrowelDisplay/kit/Row.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/model/Model.h"

namespace {

constexpr int codeEntrySpacing = 10;

} // namespace

CodeEntry::CodeEntry(Model &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_toggle(new Outline({}))
    , m_field(new CodeField(model))
{
    connect(m_toggle, &QAbstractButton::clicked, this, [this] {
        m_model.setShowCodeEntry(!m_model.showCodeEntry());
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(codeEntrySpacing);
    column->addWidget(new Row(qText(menuTexts::notYourCar), qText(menuTexts::typeCode), m_toggle));
    column->addWidget(m_field);
}

void CodeEntry::sync()
{
    const bool open = m_model.showCodeEntry();
    showText(*m_toggle, open ? qText(menuTexts::cancel) : qText(menuTexts::enterCode));
    m_field->setVisible(open);
    // Runs while the field is hidden too, so it already holds the model's code when it opens.
    m_field->sync();
}
