// The application's windows by key, offscreen: made once, raised again, kept when closed.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "PendrowelDisplay/Model.h"
#include "support/ModelFixture.h"

namespace {

// Activation reaches the window through the window system's events; only a safety net.
constexpr int safety = 10000;

class ModelWindows : public testing::Test
{
protected:
    void SetUp() override { fixture.defaults->set("setupDone", true); }

    void TearDown() override
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            window->hide();
        }
    }

    ModelFixture fixture;
    Model model{fixture.services()};
};

TEST_F(ModelWindows, TheSameKeyTwiceRaisesTheOneWindow)
{
    model.show("settings");
    QWidget *settings = model.windows().window("settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->windowTitle(), QStringLiteral("Pendrowel Display Settings"));
    EXPECT_EQ(settings->size(), QSize(820, 626));
    EXPECT_EQ(settings->minimumSize(), settings->maximumSize()) << "the window can be resized";
    const Qt::WindowFlags flags = settings->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

    model.show("setup");
    QWidget *setup = model.windows().window("setup");
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->windowTitle(), QStringLiteral("Set up Pendrowel Display"));
    EXPECT_EQ(setup->size(), QSize(820, 536));
    EXPECT_TRUE(QTest::qWaitForWindowActive(setup, safety));

    model.show("settings");
    EXPECT_EQ(model.windows().window("settings"), settings);
    EXPECT_TRUE(QTest::qWaitForWindowActive(settings, safety))
        << "the window was not brought forward";
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 2);
}

TEST_F(ModelWindows, AnotherKeyMakesASecondSettingsWindow)
{
    model.show("settings");
    model.show("devices");
    QWidget *first = model.windows().window("settings");
    QWidget *second = model.windows().window("devices");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Pendrowel Display Settings"));
    EXPECT_EQ(second->size(), QSize(820, 626));
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
}

TEST_F(ModelWindows, ClosingHidesAndKeepsTheWindow)
{
    model.close("settings"); // nothing to close
    EXPECT_EQ(model.windows().window("settings"), nullptr);

    model.show("settings");
    QPointer<QWidget> settings = model.windows().window("settings");
    model.close("settings");
    // A window deleted on closing would go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(settings.isNull()) << "the closed window was deleted";
    EXPECT_EQ(model.windows().window("settings"), settings);
    EXPECT_FALSE(settings->isVisible());

    model.show("settings");
    EXPECT_EQ(model.windows().window("settings"), settings);
    EXPECT_TRUE(settings->isVisible());
}

TEST_F(ModelWindows, TheContentComesFromTheFactoryOfTheKind)
{
    int made = 0;
    model.setWindowContent(AppWindows::Kind::setup, [&made](Model &given) {
        ++made;
        auto label = std::make_unique<QLabel>(QString::fromStdString(given.status()));
        label->setObjectName(QStringLiteral("setup content"));
        return label;
    });
    model.show("setup");
    model.show("setup");
    model.show("settings");
    EXPECT_EQ(made, 1);
    const auto *content =
        model.windows().window("setup")->findChild<QLabel *>(QStringLiteral("setup content"));
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->text(), QStringLiteral("Not sending"));
    EXPECT_EQ(model.windows().window("settings")->findChild<QLabel *>(), nullptr);
}

} // namespace
