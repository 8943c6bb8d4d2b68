/*
 * Runs the "Open at login" switch against files on disk instead of a simulated login item. The
 * fixture builds the model itself, taking the simulated services and replacing only the login
 * item, and `makeView` then keeps that model. The tests click the switch and look for the
 * autostart entry in the folder, or block the folder and expect the switch to stay off. Each test
 * first removes the folder, so what an earlier one left there has no influence.
 */
#include <filesystem>
#include <fstream>

#include <QTest>

#include "PendrowelDisplay/kit/Switch.h"
#include "PendrowelDisplay/live/AutostartLoginItem.h"
#include "SettingsFixture.h"

namespace {

namespace fs = std::filesystem;

// The General tab's switch over the real autostart entry, in the owner's configuration folder
// (a temporary one in this test's run).
class SettingsLoginItem : public SettingsTest
{
protected:
    // Makes the model before any view exists, because `makeView` creates one over the simulated
    // login item only when there is none yet.
    SettingsLoginItem()
    {
        ModelServices services = fixture.services();
        model = std::make_unique<Model>(ModelServices{.main = services.main,
                                                      .clock = services.clock,
                                                      .displays = services.displays,
                                                      .pointerEvents = services.pointerEvents,
                                                      .captureDevices = services.captureDevices,
                                                      .power = services.power,
                                                      .defaults = services.defaults,
                                                      .secrets = services.secrets,
                                                      .http = services.http,
                                                      .sessions = services.sessions,
                                                      .links = services.links,
                                                      .system = services.system,
                                                      .desktop = services.desktop,
                                                      .updates = services.updates,
                                                      .screenCapture = services.screenCapture,
                                                      .loginItem = m_login,
                                                      .systemSound = services.systemSound,
                                                      .origin = services.origin,
                                                      .computerName = services.computerName,
                                                      .logFile = services.logFile});
    }

    fs::path folder() const { return AutostartLoginItem::standardFolder(); }

    // Looked up again on each call, since `makeView` replaces the view and its switches.
    Switch &openAtLogin() { return *button<Switch>(QStringLiteral("Open at login")); }

private:
    AutostartLoginItem m_login{AutostartLoginItem::standardFolder(), "/opt/Pendrowel Display"};
};

TEST_F(SettingsLoginItem, TheSwitchRoundTripsThroughTheAutostartEntry)
{
    // Stops the test before an empty path could reach `remove_all`.
    ASSERT_FALSE(folder().empty());
    fs::remove_all(folder());
    makeView(SettingsTab::general);
    view->show();
    EXPECT_FALSE(openAtLogin().isChecked());
    QTest::mouseClick(&openAtLogin(), Qt::LeftButton);
    // The file and the switch are both checked, as the switch alone would not prove that anything
    // was written.
    EXPECT_TRUE(fs::exists(folder() / AutostartLoginItem::fileName));
    EXPECT_TRUE(openAtLogin().isChecked());

    // A second view reads the entry when it is made.
    view->hide();
    // The new view is built on the same model, so its switch shows what was read from the entry
    // and not what the first view remembered.
    makeView(SettingsTab::general);
    EXPECT_TRUE(openAtLogin().isChecked());
    view->show();
    QTest::mouseClick(&openAtLogin(), Qt::LeftButton);
    EXPECT_FALSE(fs::exists(folder() / AutostartLoginItem::fileName));
    EXPECT_FALSE(openAtLogin().isChecked());
    view->hide();
}

TEST_F(SettingsLoginItem, ABlockedFolderLeavesTheSwitchOff)
{
    ASSERT_FALSE(folder().empty());
    fs::remove_all(folder());
    // The parent has to exist for the file to be created, while the folder itself must not.
    fs::create_directories(folder().parent_path());
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the view is made.
    std::ofstream(folder()) << "a file where the folder should be";
    makeView(SettingsTab::general);
    view->show();
    QTest::mouseClick(&openAtLogin(), Qt::LeftButton);
    EXPECT_FALSE(openAtLogin().isChecked());
    EXPECT_FALSE(view->state().openAtLogin);
    view->hide();
    // Takes the blocking file away, so that the folder can be created again after this test.
    fs::remove(folder());
}

} // namespace
