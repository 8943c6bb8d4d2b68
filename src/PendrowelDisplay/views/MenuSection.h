#pragma once

#include <initializer_list>

#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

// One section of the menu: a column of rows, 16 points apart, drawn from the app model.
class MenuSection : public QWidget
{
    Q_OBJECT

public:
    explicit MenuSection(QWidget *parent = nullptr);

    // Brings the rows in line with the model; running it twice changes nothing.
    virtual void sync() = 0;

    // The button that Return presses, where the section has one.
    virtual QAbstractButton *defaultButton() const { return nullptr; }

protected:
    // Adds a row at the bottom of the column.
    void addRow(QWidget *row);

    // A column of `rows`, left-aligned, `spacing` points apart, as one widget.
    static QWidget *column(int spacing, std::initializer_list<QWidget *> rows);

    // The top line of a section's card: a 64 × 40 glyph, then `texts` in a column beside it.
    static QWidget *glyphLine(QWidget *glyph, std::initializer_list<QWidget *> texts);

private:
    QVBoxLayout *m_rows;
};
