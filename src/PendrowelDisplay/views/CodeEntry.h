#pragma once

#include <QWidget>

class CodeField;
class Model;
class QAbstractButton;

// Starting Display for a car that is not paired: a row that opens and closes the code field, and
// the field while it is open.
class CodeEntry final : public QWidget
{
    Q_OBJECT

public:
    explicit CodeEntry(Model &model, QWidget *parent = nullptr);

    void sync();

private:
    Model &m_model;
    QAbstractButton *m_toggle;
    CodeField *m_field;
};
