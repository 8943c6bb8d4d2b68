#pragma once

#include <QFont>
#include <QStringList>

// The faces that stand in for the platform's standard fonts, which a few texts use instead of the
// program's typeface: Inter (Regular, Medium, SemiBold) and the monospaced JetBrains Mono
// (Regular, SemiBold). Pinned files, so that every machine draws these texts alike.
namespace SystemFont {

// The standard face nearest `weight` at `pixels` logical pixels.
QFont font(QFont::Weight weight, qreal pixels);

// The monospaced face nearest `weight` at `pixels` logical pixels.
QFont monospaced(QFont::Weight weight, qreal pixels);

// Registers the five files from the first of `folders` that holds any of them.
QStringList registerFrom(const QStringList &folders);

} // namespace SystemFont
