#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "WidgetPicture.h"

// The texts a person sees in a widget, in reading order: labels, buttons and fields that are
// shown (themselves and every widget around them), top to bottom, then left to right within a
// line. Texts of one label keep their line breaks. Empty texts are left out.
inline std::vector<std::string> visibleTexts(QWidget &top)
{
    layOut(top);
    struct Placed
    {
        QPoint at;
        std::string text;
    };
    std::vector<Placed> found;
    const auto shown = [&top](const QWidget *widget) {
        for (const QWidget *w = widget; w != nullptr && w != &top; w = w->parentWidget()) {
            if (w->isHidden())
                return false;
        }
        return true;
    };
    for (QWidget *widget : top.findChildren<QWidget *>()) {
        if (!shown(widget))
            continue;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            text = button->text();
        else if (auto *field = qobject_cast<QLineEdit *>(widget))
            text = field->text().isEmpty() ? field->placeholderText() : field->text();
        if (!text.isEmpty())
            found.push_back({widget->mapTo(&top, QPoint(0, 0)), text.toStdString()});
    }
    // A line: tops within a few points of its first one, as labels of different sizes on a row.
    std::stable_sort(found.begin(), found.end(), [](const Placed &a, const Placed &b) {
        return a.at.y() < b.at.y();
    });
    for (auto line = found.begin(); line != found.end();) {
        const int lineTop = line->at.y();
        const auto end = std::find_if(line, found.end(), [lineTop](const Placed &p) {
            return p.at.y() > lineTop + 4;
        });
        std::stable_sort(line, end, [](const Placed &a, const Placed &b) {
            return a.at.x() < b.at.x();
        });
        line = end;
    }
    std::vector<std::string> texts;
    for (const Placed &placed : found)
        texts.push_back(placed.text);
    return texts;
}
