#pragma once

#include "MenuSection.h"

class Model;
class QLabel;
class TouchRow;
class PicturePicker;

// A paired car screen is waiting: its name and a one-click "Start Display" that insists on the
// screen's proof, the picture control, the touch switch and the footer.
class WaitingSection final : public MenuSection
{
    Q_OBJECT

public:
    explicit WaitingSection(Model &model, QWidget *parent = nullptr);

    void sync() override;

    QAbstractButton *defaultButton() const override { return m_start; }

private:
    Model &m_model;
    QLabel *m_carName;
    QAbstractButton *m_start;
    QLabel *m_note;
    PicturePicker *m_picture;
    TouchRow *m_touch;
};
