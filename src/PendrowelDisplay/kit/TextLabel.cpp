#include "TextLabel.h"

#include <QPalette>

QLabel *
textLabel(const QString &text, const QFont &font, const QColor &colour, Wrap wrap, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    // The same colour in every state: a label inside a disabled view keeps its own colour.
    QPalette palette = label->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, colour);
    label->setPalette(palette);
    // A label takes its text role from its parent, the button's text inside a button: the kit's
    // labels always paint in their own colour.
    label->setForegroundRole(QPalette::WindowText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (wrap == Wrap::yes) {
        label->setWordWrap(true);
        // Its width comes from its row, whatever the text would like; its height follows from
        // that width.
        QSizePolicy policy = label->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        label->setSizePolicy(policy);
    }
    return label;
}
