#pragma once

#include <QString>
#include <QStringList>

// Where the program finds its own fonts (Typeface's and SystemFont's files), which depends on how
// it is installed, and their registration at launch.
namespace ProgramFonts {

// Where the font files are looked for, in order: the bundle's fonts folder (Resources/fonts beside
// the executable's folder), and in development builds run outside a bundle the repository's fonts
// folder, so that a build run straight from the build folder finds them. A shipped or installed
// program never reads fonts from the path of the machine that built it.
QStringList folders();
// The same folders for a program whose executable is in `executableFolder`: usable before the
// application object exists.
QStringList folders(const QString &executableFolder);

// Typeface::registerFrom(folders()), once at launch before any window.
void registerFonts();

} // namespace ProgramFonts
