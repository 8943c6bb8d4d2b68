#include <QCoreApplication>

#include <gtest/gtest.h>

// Tests run with a Qt application object so that event-loop code (network replies, posted work,
// socket notifiers) has a main thread to run on.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
