/*
 * Finds, registers and hands out the program's typeface in four weights. The `faces` table ties
 * weights to file names, and the same names lead back to the registered families. Registration has
 * to come before font(), or Fonts finds no family to set.
 */
#include "Typeface.h"

#include <QCoreApplication>
#include <QDir>

#include "Fonts.h"
#include "SystemFont.h"
#include "TolvoStream/updater/Updater.h"

namespace {

const QString filePrefix = QStringLiteral("SchibstedGrotesk-");
const QString fileSuffix = QStringLiteral(".ttf");

struct Face
{
    QFont::Weight weight; // the weight the face's file declares, which picks it within its family
    QLatin1StringView style;
};

// In the order the files are registered.
constexpr Face faces[] = {
    {QFont::Normal, QLatin1StringView("Regular")},
    {QFont::Medium, QLatin1StringView("Medium")},
    {QFont::DemiBold, QLatin1StringView("SemiBold")},
    {QFont::Bold, QLatin1StringView("Bold")},
};

// Heavier weights than Bold fall back to Bold, and those not listed, such as Light, to Regular.
// The indexes rely on the order of `faces`.
const Face &faceFor(QFont::Weight requested)
{
    switch (requested) {
    case QFont::Bold:
    case QFont::ExtraBold:
    case QFont::Black:
        return faces[3];
    case QFont::DemiBold:
        return faces[2];
    case QFont::Medium:
        return faces[1];
    default:
        return faces[0];
    }
}

} // namespace

// The result, such as "SchibstedGrotesk-SemiBold", must equal the file's name without its suffix,
// since Fonts records families under that.
QString Typeface::name(QFont::Weight weight)
{
    return filePrefix + faceFor(weight).style;
}

QFont Typeface::font(QFont::Weight weight, qreal pixels)
{
    // Passes the face's own weight, not the requested one: asking for Black gives the Bold face at
    // weight Bold.
    return Fonts::make({name(weight), faceFor(weight).weight}, pixels);
}

QStringList Typeface::fileNames()
{
    QStringList names;
    for (const Face &face : faces) {
        names << filePrefix + face.style + fileSuffix;
    }
    return names;
}

QStringList Typeface::folders()
{
    return folders(QCoreApplication::applicationDirPath());
}

QStringList Typeface::folders(const QString &executableFolder)
{
    // Relative to the executable's folder: /opt/app/bin gives /opt/app/Resources/fonts. It comes
    // first because the first folder holding any of the files is the one used.
    QStringList folders{QDir::cleanPath(executableFolder + QStringLiteral("/../Resources/fonts"))};
#ifdef PENDROWEL_SOURCE_FONTS
    // Only a copy outside a bundle: an installed one shows what its own bundle holds.
    const std::filesystem::path folder = executableFolder.toStdString();
    if (!Updater::bundleContaining(folder / Updater::executableName)) {
        folders << QStringLiteral(PENDROWEL_SOURCE_FONTS);
    }
#endif
    return folders;
}

// Returns the paths of this typeface's files only; what SystemFont registers from the same folders
// is not reported.
QStringList Typeface::registerFrom(const QStringList &folders)
{
    const QStringList registered = Fonts::registerFirstFolder(folders, fileNames());
    SystemFont::registerFrom(folders);
    return registered;
}

void Typeface::registerFonts()
{
    registerFrom(folders());
}
