#pragma once

#include <QWidget>

class Model;
class QAbstractButton;
class QLineEdit;

// Starts Display for a car screen that is not paired: a field for the six-character code the
// screen shows, bound to the model's room, and its "Start" button, enabled once the cleaned code
// has six characters. Return in the field starts whatever the field holds; the model refuses a
// code of the wrong length.
class CodeField final : public QWidget
{
    Q_OBJECT

public:
    explicit CodeField(Model &model, QWidget *parent = nullptr);

    void sync();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();

    Model &m_model;
    QLineEdit *m_field;
    QAbstractButton *m_start;
};
