/*
 * Shows the touch switch in a titled row with an optional note. The switch writes to the model,
 * and sync() brings the model's answer back to the switch and the note.
 */
#include "TouchRow.h"

#include <QVBoxLayout>

#include "Model.h"
#include "Row.h"
#include "Switch.h"

namespace {

const QString touchTitle = QStringLiteral("Touch from the car's screen");

} // namespace

TouchRow::TouchRow(Model &model, bool note, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_allowsNote(note)
    , m_switch(new Switch(touchTitle, model.acceptTouch(), [&model](bool on) {
        model.setAcceptTouch(on);
    }))
    , m_row(new Row(touchTitle, std::nullopt, m_switch, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);
}

// Only stores the choice; the row shows it at the next sync().
void TouchRow::setNote(bool note)
{
    m_allowsNote = note;
}

void TouchRow::sync()
{
    // A refusal outranks the usual note and shows even where that note is turned off.
    if (m_model.touchRefused()) {
        m_row->setNote(
            QStringLiteral("Allow Pendrowel Display to control the pointer in System Settings first"));
    } else if (m_allowsNote) {
        m_row->setNote(QStringLiteral("Works inside the extra display only"));
    } else {
        m_row->setNote(std::nullopt);
    }
    m_switch->setOn(m_model.acceptTouch());
}
