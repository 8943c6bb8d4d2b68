#pragma once

#include <QLabel>

// One step of the Set-up window's list: a round badge and the step's title beside it. The badge
// shows a checkmark once the step is done, else its number, white while it is the current step;
// the title stands out only on the current step that is not yet done. One element for assistive
// technology, named by the title and ", done" when done: the title is the label's own text and the
// badge is drawn in its left margin.
class SetupStep final : public QLabel
{
    Q_OBJECT

public:
    SetupStep(int number, const QString &title, bool current, QWidget *parent = nullptr);

    bool done() const { return m_done; }

    void setDone(bool done);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    int m_number;
    QString m_title;
    bool m_current;
    bool m_done = false;
};
