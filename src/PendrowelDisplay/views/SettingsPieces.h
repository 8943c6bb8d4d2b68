#pragma once

#include <initializer_list>
#include <optional>

#include <QFont>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// A section heading of the Settings window: the title in capitals at the left, an optional
// trailing text at the right end of the same line.
class SettingsHeading final : public QWidget
{
    Q_OBJECT

public:
    SettingsHeading(const QString &title,
                    const std::optional<QString> &trailing,
                    QWidget *parent = nullptr);

    // The title in capitals by the Unicode default mapping, whatever the language setting.
    static QString capitals(const QString &title);
};

// One row of a settings card: a title with an optional wrapping note at the left, a trailing
// control at the right, and a hairline under it unless it is the card's last row. A leading view,
// when given, stands before the texts.
class SettingsCell final : public QWidget
{
    Q_OBJECT

public:
    struct Look
    {
        QFont::Weight titleWeight = QFont::Medium;
        QWidget *leading = nullptr; // taken as the cell's child
        int leadingSpacing = 0;
    };

    // The cell takes `trailing` (which may be null) as its child.
    SettingsCell(const QString &title,
                 const std::optional<QString> &note,
                 bool last,
                 QWidget *trailing,
                 const Look &look,
                 QWidget *parent = nullptr);

    bool last() const { return m_last; }

    // Each changes its label only when the text differs.
    void setTitle(const QString &title);
    void setNote(const std::optional<QString> &note);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_note;
    bool m_last;
};

// A settings card: rows stacked without spacing on a rounded inset-coloured rectangle with a
// hairline border. The rows bring their own padding.
class SettingsGroup final : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsGroup(std::initializer_list<QWidget *> rows, QWidget *parent = nullptr);

    // Adds `row` at the bottom, as the card's child.
    void add(QWidget *row);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_rows;
};

// Sets a label's text only when it differs, so that a selection or caret in it survives.
void setTextIfChanged(QLabel &label, const QString &text);
