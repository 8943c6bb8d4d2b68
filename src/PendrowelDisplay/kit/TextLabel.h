#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

// A label of the kit: plain text, whatever it holds (server messages, release notes and car names
// reach labels, and none of them may become markup), in one font and colour, left-aligned.
enum class Wrap {
    no,
    yes, // onto as many lines as the text needs, never truncated, never widening its row
};

QLabel *textLabel(const QString &text,
                  const QFont &font,
                  const QColor &colour,
                  Wrap wrap,
                  QWidget *parent = nullptr);
