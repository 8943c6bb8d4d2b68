#pragma once

#include <QWidget>

class Model;
class Row;
class Switch;

// The touch switch row, "Touch from the car's screen", bound to the model's acceptTouch. Its note
// asks for the pointer permission while touch is refused; otherwise, where the row is allowed a
// note, it says where touch works.
class TouchRow final : public QWidget
{
    Q_OBJECT

public:
    TouchRow(Model &model, bool note, QWidget *parent = nullptr);

    // Whether the row may explain where touch works when touch is not refused.
    void setNote(bool note);

    void sync();

private:
    Model &m_model;
    bool m_allowsNote;
    Switch *m_switch;
    Row *m_row;
};
