#include "Fonts.h"

#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>

namespace {

// Font registration is process-wide, so is the record of which family each face's file gave.
QHash<QString, QString> &registeredFamilies()
{
    static QHash<QString, QString> families;
    return families;
}

} // namespace

QStringList Fonts::registerFirstFolder(const QStringList &folders, const QStringList &fileNames)
{
    for (const QString &folder : folders) {
        QStringList present;
        for (const QString &fileName : fileNames) {
            const QString path = QDir(folder).filePath(fileName);
            if (QFileInfo(path).isFile()) {
                present << path;
            }
        }
        if (present.isEmpty()) {
            continue;
        }
        QStringList registered;
        for (const QString &path : present) {
            // Loaded from its bytes, so the face stays usable whatever later happens to the file.
            QFile file(path);
            const int id = file.open(QIODevice::ReadOnly)
                ? QFontDatabase::addApplicationFontFromData(file.readAll())
                : -1;
            const QStringList families =
                id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
            if (families.isEmpty()) {
                continue;
            }
            registeredFamilies().insert(QFileInfo(path).completeBaseName(), families.first());
            registered << path;
        }
        return registered;
    }
    return {};
}

QString Fonts::family(const QString &faceName)
{
    return registeredFamilies().value(faceName);
}

QFont Fonts::make(const FontFace &face, qreal pixels)
{
    QFont font;
    if (const QString family = Fonts::family(face.name); !family.isEmpty()) {
        font.setFamilies({family});
    }
    font.setWeight(face.weight);
    // Qt matches fonts at whole pixel sizes only: a point size is turned into pixels and rounded
    // half up, at whatever dots per inch the screen has. Rounding here gives the same size on any
    // screen.
    font.setPixelSize(static_cast<int>(std::lround(pixels)));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}
