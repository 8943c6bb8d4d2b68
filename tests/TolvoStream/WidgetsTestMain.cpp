#include <QApplication>

#include <gtest/gtest.h>

// The test picture is a widget: its tests need a widgets application, at one device pixel per
// pixel, on the X server the wrapper started or on the offscreen platform the test asks for.
int main(int argc, char **argv)
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // There is no session bus here; without this Qt searches for one, and libdbus leaks what it
    // set up for the search.
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
