/*
 * Derives the font folders from the executable's folder and hands them to Typeface in search
 * order.
 */
#include "ProgramFonts.h"

#include <QCoreApplication>
#include <QDir>

#include "PendrowelDisplay/kit/Typeface.h"
#include "TolvoStream/updater/Updater.h"

QStringList ProgramFonts::folders()
{
    return folders(QCoreApplication::applicationDirPath());
}

QStringList ProgramFonts::folders(const QString &executableFolder)
{
    // The path is tidied as text, without a look at the disk: /opt/app/bin gives
    // /opt/app/Resources/fonts.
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

void ProgramFonts::registerFonts()
{
    Typeface::registerFrom(folders());
}
