#pragma once

#include <string_view>

#include <QString>

// Sets a widget's text only when it differs, so that a redraw from the model leaves a field's
// caret and selection, and a label's layout, alone.
template<class Widget>
void showText(Widget &widget, const QString &text)
{
    if (widget.text() != text) {
        widget.setText(text);
    }
}

inline QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
