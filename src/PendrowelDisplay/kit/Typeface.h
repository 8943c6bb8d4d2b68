#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The program's own typeface, Schibsted Grotesk, in four faces chosen by weight and always used at
// a fixed size. Stateless apart from the process's font registration.
namespace Typeface {

// The face for a requested weight: "SchibstedGrotesk-Bold" for bold and heavier,
// "SchibstedGrotesk-SemiBold", "SchibstedGrotesk-Medium", and "SchibstedGrotesk-Regular" for
// every other weight.
QString name(QFont::Weight weight);

// The face for `weight` at `pixels` logical pixels.
QFont font(QFont::Weight weight, qreal pixels);

// The four font files, in the order they are registered.
QStringList fileNames();

// Registers the typeface's files from the first of `folders` that holds any of the four, and
// gives their paths; SystemFont's files are registered the same way. Nothing found: nothing is
// registered, and texts fall back to the platform's substitute.
QStringList registerFrom(const QStringList &folders);

} // namespace Typeface
