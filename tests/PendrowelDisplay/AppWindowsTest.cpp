// The application's windows by key on their own, offscreen: made once, raised again, kept when
// closed, their kind told by the key, their content from the factory of their kind registered
// before they were made, and placed in the middle of the primary screen.
#include <cstdlib>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "PendrowelDisplay/model/AppWindows.h"
#include "PendrowelDisplay/model/Model.h"
#include "support/ModelFixture.h"

namespace {

// Activation reaches the window through the window system's events; only a safety net.
constexpr int activationSafety = 10000;

class AppWindowsTest : public testing::Test
{
protected:
    // The members are built before this body runs, so the model already exists when the default is
    // set.
    AppWindowsTest() { fixture.defaults->set("setupDone", true); }

    ~AppWindowsTest() override
    {
        // Runs before the members are destroyed, while the windows still exist; hiding them keeps
        // one test's windows off the screen for the next.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            window->hide();
        }
    }

    // The order matters: the model takes its services from the fixture and the windows refer to
    // the model, and destruction runs the other way round.
    ModelFixture fixture;
    Model model{fixture.services()}; // what the content factories are given
    AppWindows windows{model};
};

TEST_F(AppWindowsTest, TheKeyTellsTheKind)
{
    EXPECT_EQ(AppWindows::kindOf("setup"), AppWindows::Kind::setup);
    // Only the exact key "setup" gives the setup kind. The empty key and the capitalised "Setup"
    // count as settings like any other.
    for (const std::string_view key : {"settings", "devices", "", "Setup"}) {
        EXPECT_EQ(AppWindows::kindOf(key), AppWindows::Kind::settings) << key;
    }
}

TEST_F(AppWindowsTest, TheSameKeyTwiceRaisesTheOneWindow)
{
    // Looking a window up does not make it; only show does.
    EXPECT_EQ(windows.window("settings"), nullptr);
    windows.show("settings");
    QWidget *settings = windows.window("settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->windowTitle(), QStringLiteral("Pendrowel Display Settings"));
    EXPECT_EQ(settings->size(), QSize(820, 626));
    // Equal minimum and maximum sizes are what fix the window's size.
    EXPECT_EQ(settings->minimumSize(), settings->maximumSize()) << "the window can be resized";
    const Qt::WindowFlags flags = settings->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

    windows.show("setup");
    QWidget *setup = windows.window("setup");
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->windowTitle(), QStringLiteral("Set up Pendrowel Display"));
    EXPECT_EQ(setup->size(), QSize(820, 536));
    // Setup has to be active first. Otherwise settings could still be active from its first
    // showing, and the wait below would pass without the window having been raised.
    EXPECT_TRUE(QTest::qWaitForWindowActive(setup, activationSafety));

    windows.show("settings");
    EXPECT_EQ(windows.window("settings"), settings);
    EXPECT_TRUE(QTest::qWaitForWindowActive(settings, activationSafety))
        << "the window was not brought forward";
    // Three calls of show with two keys leave two windows, so the repeated key made none.
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 2);
}

// Windows are told apart by key and not by kind: both keys give the settings kind, with the same
// title and size, yet each has its own window.
TEST_F(AppWindowsTest, AnotherKeyMakesASecondSettingsWindow)
{
    windows.show("settings");
    windows.show("devices");
    QWidget *first = windows.window("settings");
    QWidget *second = windows.window("devices");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Pendrowel Display Settings"));
    EXPECT_EQ(second->size(), QSize(820, 626));
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
}

TEST_F(AppWindowsTest, ClosingHidesAndKeepsTheWindow)
{
    // Closing a key that was never shown does nothing, and in particular makes no window.
    windows.close("settings"); // nothing to close
    EXPECT_EQ(windows.window("settings"), nullptr);

    windows.show("settings");
    // The QPointer turns null if the widget is deleted, so the check below never touches a
    // dangling pointer.
    QPointer<QWidget> settings = windows.window("settings");
    windows.close("settings");
    // A window deleted on closing would go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(settings.isNull()) << "the closed window was deleted";
    EXPECT_EQ(windows.window("settings"), settings);
    EXPECT_FALSE(settings->isVisible());

    // Showing the key again brings back the same widget, so whatever state it holds outlives a
    // close.
    windows.show("settings");
    EXPECT_EQ(windows.window("settings"), settings);
    EXPECT_TRUE(settings->isVisible());
}

TEST_F(AppWindowsTest, TheContentComesFromTheFactoryOfTheKindWhenTheWindowIsMade)
{
    int made = 0;
    // Builds a factory that counts its calls and returns a label. The object name tells which
    // factory made it, and the text, taken from the model's status, shows that the factory was
    // handed the model.
    const auto labelled = [&made](const char *name) {
        return [&made, name](Model &given) {
            ++made;
            auto label = std::make_unique<QLabel>(QString::fromStdString(given.status()));
            label->setObjectName(QString::fromUtf8(name));
            return label;
        };
    };
    windows.show("devices"); // before any factory: empty
    windows.setContent(AppWindows::Kind::setup, labelled("setup content"));
    windows.setContent(AppWindows::Kind::settings, labelled("settings content"));
    windows.show("setup");
    // The second call only raises the window, so the factory must not run again.
    windows.show("setup");
    windows.show("settings");
    // A null factory clears the registration: windows of this kind made later stay empty, while
    // "settings" keeps the label it has.
    windows.setContent(AppWindows::Kind::settings, nullptr);
    windows.show("general");
    // One call for "setup" and one for "settings". "devices" came before the factories and
    // "general" after the clearing, so neither adds to the count.
    EXPECT_EQ(made, 2);

    const auto *content =
        windows.window("setup")->findChild<QLabel *>(QStringLiteral("setup content"));
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->text(), QStringLiteral("Not sending")) << "not given the model";
    EXPECT_NE(windows.window("settings")->findChild<QLabel *>(QStringLiteral("settings content")),
              nullptr);
    EXPECT_EQ(windows.window("devices")->findChild<QLabel *>(), nullptr)
        << "a window made before the factory was given its content";
    EXPECT_EQ(windows.window("general")->findChild<QLabel *>(), nullptr)
        << "a cleared factory still made content";
}

TEST_F(AppWindowsTest, AWindowIsPlacedInTheMiddleOfThePrimaryScreen)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    windows.show("setup");
    const QWidget *setup = windows.window("setup");
    // The available geometry leaves out panels and docks, so the middle can differ from that of
    // the whole screen.
    const QPoint middle = screen->availableGeometry().center();
    const QRect placed(setup->pos(), setup->size());
    // One pixel of slack, because QRect rounds its centre to whole pixels: a window 820 wide at x
    // = 0 has its centre at 409, not 410.
    EXPECT_LE(std::abs(placed.center().x() - middle.x()), 1);
    EXPECT_LE(std::abs(placed.center().y() - middle.y()), 1);
}

} // namespace
