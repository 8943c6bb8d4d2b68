// The tray shell offscreen, where there is no tray: the menu is a window of its own.
#include <QApplication>
#include <QSystemTrayIcon>
#include <QWidget>

#include <gtest/gtest.h>

#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/views/MenuView.h"
#include "PendrowelDisplay/views/TrayShell.h"
#include "support/ModelFixture.h"

namespace {

QWidget *shownWindowTitled(const QString &title)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowTitle() == title) {
            return window;
        }
    }
    return nullptr;
}

class TrayShellWithoutTray : public testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()); }

    void TearDown() override { fixture.settle(model); }

    ModelFixture fixture;
    std::unique_ptr<Model> model = std::make_unique<Model>(fixture.services());
};

TEST_F(TrayShellWithoutTray, TheMenuOpensAsAWindowAndClosingItQuits)
{
    TrayShell shell(*model);
    QWidget *menu = shownWindowTitled(QStringLiteral("Pendrowel Display"));
    ASSERT_NE(menu, nullptr) << "no menu window at launch";
    EXPECT_EQ(menu->windowFlags() & Qt::WindowType_Mask, Qt::Window);
    EXPECT_EQ(menu->width(), MenuView::width);
    EXPECT_EQ(menu->minimumWidth(), menu->maximumWidth()) << "the window's width can change";

    model->show("settings");
    model->close("settings");
    EXPECT_EQ(fixture.desktop.terminated, 0) << "closing Settings quit";

    menu->close();
    EXPECT_EQ(fixture.desktop.terminated, 1);
}

// Offscreen, as on a Wayland desktop without a tray, the platform announces no tray that could
// appear later: the toolkit would have nowhere to put the icon, and says so on every launch.
TEST_F(TrayShellWithoutTray, NoIconIsShownWhereNoTrayCanAppear)
{
    const TrayShell shell(*model);
    EXPECT_FALSE(shell.icon().isVisible());
}

// A second launch asks for the menu: the window that stands in for the tray comes forward, and
// it stays one window.
TEST_F(TrayShellWithoutTray, OpeningTheMenuShowsTheOneWindow)
{
    TrayShell shell(*model);
    QWidget *menu = shownWindowTitled(QStringLiteral("Pendrowel Display"));
    ASSERT_NE(menu, nullptr);
    menu->hide();
    shell.openMenu();
    EXPECT_EQ(shownWindowTitled(QStringLiteral("Pendrowel Display")), menu);
}

} // namespace
