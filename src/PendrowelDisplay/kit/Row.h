#pragma once

#include <optional>

#include <QWidget>

class QLabel;
class QVBoxLayout;

// One line of a view: a title with an optional note under it at the left, and a trailing view at
// the right end, centred against each other. A long note wraps; it never pushes the trailing view
// out of the row.
class Row final : public QWidget
{
    Q_OBJECT

public:
    // The row takes `trailing` as its child.
    Row(const QString &title,
        const std::optional<QString> &note,
        QWidget *trailing,
        QWidget *parent = nullptr);

    // Replaces the note; none takes its line away.
    void setNote(const std::optional<QString> &note);

private:
    QVBoxLayout *m_texts;
    QLabel *m_note = nullptr; // made with the first note
};
