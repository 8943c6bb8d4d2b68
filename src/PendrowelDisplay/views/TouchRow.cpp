/*
 * Ties a switch to the model's touch setting: a flip goes to the model through the switch's
 * callback, and sync() brings the model's state back to the switch and the note.
 */
#include "TouchRow.h"

#include <QVBoxLayout>

#include "MenuTexts.h"
#include "PendrowelDisplay/kit/Row.h"
#include "PendrowelDisplay/kit/ShownText.h"
#include "PendrowelDisplay/kit/Switch.h"
#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/model/ModelTexts.h"

// The row is given the switch, so m_switch has to stay declared before m_row. The row starts
// without a note, whatever the argument, until sync() runs.
TouchRow::TouchRow(Model &model, bool note, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_allowsNote(note)
    , m_switch(new Switch(qText(modeltexts::touch),
                          model.acceptTouch(),
                          [&model](bool on) { model.setAcceptTouch(on); }))
    , m_row(new Row(qText(modeltexts::touch), std::nullopt, m_switch, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);
}

// Only stores the choice; the row changes at the next sync().
void TouchRow::setNote(bool note)
{
    m_allowsNote = note;
}

void TouchRow::sync()
{
    if (m_model.touchRefused()) {
        m_row->setNote(qText(menuTexts::touchRefused));
    } else if (m_allowsNote) {
        m_row->setNote(qText(menuTexts::touchInsideOnly));
    } else {
        m_row->setNote(std::nullopt);
    }
    m_switch->setOn(m_model.acceptTouch());
}
