#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// One font face of the program's own files: its name (the file's name without the extension) and
// the weight its file declares.
struct FontFace
{
    QString name;
    QFont::Weight weight = QFont::Normal;
};

// The program's fonts. Every text is set at a fixed size in logical pixels, without hinting, in the
// face made from the family that its own file registered: the files share no family name, so a
// face is never looked up by family and weight alone. Main thread only.
namespace Fonts {

// Registers the files of `fileNames` that exist in the first of `folders` holding any of them,
// and stops there; gives the paths registered. Files that do not load are left out.
QStringList registerFirstFolder(const QStringList &folders, const QStringList &fileNames);

// The family that `faceName`'s file registered, or empty while it is not registered.
QString family(const QString &faceName);

// `face` at `pixels` logical pixels. A fractional size draws at the nearest whole one (10.5 at 11),
// the finest Qt's font matching allows. A face whose file was never registered falls back to the
// platform's substitute at the face's weight.
QFont make(const FontFace &face, qreal pixels);

} // namespace Fonts
