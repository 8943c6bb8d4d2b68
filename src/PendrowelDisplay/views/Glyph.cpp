#include "Glyph.h"

#include "PendrowelDisplay/kit/ShownText.h"

namespace {

TemplateImages &icons()
{
    static TemplateImages icons(Glyph::drawings());
    return icons;
}

} // namespace

const std::map<QString, QByteArray> &Glyph::drawings()
{
    // The gear: a hub of radius 7.5 with eight teeth, four on the axes and four on the diagonals,
    // each a round cap of radius 2 whose centre is 8 from the middle, so that the axis teeth reach
    // to 1 unit from the box's edges.
    static const std::map<QString, QByteArray> drawings{
        {QStringLiteral("general"),
         strokeDrawing("<circle cx=\"12\" cy=\"12\" r=\"3\"/>"
                       "<path d=\"M10.14 4.73"
                       "A2 2 0 1 1 13.86 4.73A7.5 7.5 0 0 1 15.82 5.55"
                       "A2 2 0 1 1 18.45 8.18A7.5 7.5 0 0 1 19.27 10.14"
                       "A2 2 0 1 1 19.27 13.86A7.5 7.5 0 0 1 18.45 15.82"
                       "A2 2 0 1 1 15.82 18.45A7.5 7.5 0 0 1 13.86 19.27"
                       "A2 2 0 1 1 10.14 19.27A7.5 7.5 0 0 1 8.18 18.45"
                       "A2 2 0 1 1 5.55 15.82A7.5 7.5 0 0 1 4.73 13.86"
                       "A2 2 0 1 1 4.73 10.14A7.5 7.5 0 0 1 5.55 8.18"
                       "A2 2 0 1 1 8.18 5.55A7.5 7.5 0 0 1 10.14 4.73Z\"/>")},
        {QStringLiteral("display"),
         strokeDrawing("<rect x=\"3\" y=\"4\" width=\"18\" height=\"13\" rx=\"2\"/>"
                       "<path d=\"M8 21h8M12 17v4\"/>")},
        {QStringLiteral("connection"),
         strokeDrawing("<path d=\"M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1\"/>"
                       "<path d=\"M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1\"/>")},
        {QStringLiteral("devices"),
         strokeDrawing("<rect x=\"2\" y=\"6\" width=\"13\" height=\"9\" rx=\"2\"/>"
                       "<path d=\"M1 18h12\"/>"
                       "<rect x=\"16.5\" y=\"9\" width=\"5.5\" height=\"11\" rx=\"1.5\"/>")},
        {QStringLiteral("about"),
         strokeDrawing("<circle cx=\"12\" cy=\"12\" r=\"9\"/>"
                       "<path d=\"M12 16v-5M12 8h.01\"/>")},
    };
    return drawings;
}

const TemplateImage *Glyph::image(SettingsTab tab)
{
    return icons().image(qText(key(tab)));
}
