#include <cstdio>
#include <cstdlib>

#include <QGuiApplication>

#include <gtest/gtest.h>

// The X11 tests look at what a toolkit sees (QScreen), so they need a GUI application on the X
// server the wrapper started, at one device pixel per pixel.
int main(int argc, char **argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "no X server: run through tests/support/with-xvfb (ctest does)\n");
        return 1;
    }
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
