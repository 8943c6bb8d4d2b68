/*
 * Picks one of five fixed font faces by weight and leaves making the QFont and registering the
 * files to Fonts. The same constants supply the face for a request and the file name for
 * registration, so a renamed face changes in one place.
 */
#include "SystemFont.h"

#include "Fonts.h"

namespace {

const FontFace interRegular{QStringLiteral("Inter-Regular"), QFont::Normal};
const FontFace interMedium{QStringLiteral("Inter-Medium"), QFont::Medium};
const FontFace interSemiBold{QStringLiteral("Inter-SemiBold"), QFont::DemiBold};
const FontFace monoRegular{QStringLiteral("JetBrainsMono-Regular"), QFont::Normal};
const FontFace monoSemiBold{QStringLiteral("JetBrainsMono-SemiBold"), QFont::DemiBold};

} // namespace

QFont SystemFont::font(QFont::Weight weight, qreal pixels)
{
    // DemiBold and heavier give SemiBold, exactly Medium gives Medium, and the rest, such as
    // Light, give Regular.
    if (weight >= QFont::DemiBold) {
        return Fonts::make(interSemiBold, pixels);
    }
    return Fonts::make(weight == QFont::Medium ? interMedium : interRegular, pixels);
}

QFont SystemFont::monospaced(QFont::Weight weight, qreal pixels)
{
    // There is no medium face here, so Medium, being lighter than DemiBold, gives Regular.
    return Fonts::make(weight >= QFont::DemiBold ? monoSemiBold : monoRegular, pixels);
}

QStringList SystemFont::registerFrom(const QStringList &folders)
{
    return Fonts::registerFirstFolder(folders,
                                      {
                                          interRegular.name + QStringLiteral(".otf"),
                                          interMedium.name + QStringLiteral(".otf"),
                                          interSemiBold.name + QStringLiteral(".otf"),
                                          monoRegular.name + QStringLiteral(".ttf"),
                                          monoSemiBold.name + QStringLiteral(".ttf"),
                                      });
}
