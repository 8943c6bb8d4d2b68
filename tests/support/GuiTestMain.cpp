#include <QApplication>

#include <gtest/gtest.h>

#include "PendrowelDisplay/kit/Appearance.h"
#include "PendrowelDisplay/kit/Typeface.h"

// Widget tests draw the same pixels on every machine: no display server, two pixels per point as
// the program's renders have, only the program's own fonts, and the program's style and palette.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    qputenv("FONTCONFIG_FILE", PENDROWEL_TEST_FONTCONFIG);
    QApplication app(argc, argv);
    Typeface::registerFrom({QStringLiteral(PENDROWEL_FONTS_FOLDER)});
    Appearance::apply();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
