#include <cstdio>
#include <cstdlib>

#include <QGuiApplication>

#include <gtest/gtest.h>

// The backend tests look at what a toolkit sees (QScreen, windows), so they need a GUI
// application on the window system the wrapper started, at one device pixel per pixel.
int main(int argc, char **argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
                     "no window system: run through tests/support/with-xvfb or with-mutter "
                     "(ctest does)\n");
        return 1;
    }
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
