/*
 * Drives the Connection and About tabs of the settings view and checks three results: the texts on
 * screen, the values that clicks write to the model, and the files and pages the fixture's desktop
 * was asked to open. A test builds the view on its tab with makeView, then changes the model or
 * clicks a control found by its label. Views are shown before they are clicked and hidden again at
 * the end.
 */
#include <QTest>

#include "PendrowelDisplay/kit/Lockup.h"
#include "PendrowelDisplay/kit/Outline.h"
#include "PendrowelDisplay/kit/Switch.h"
#include "SettingsFixture.h"
#include "core/BuildSettings.h"

namespace {

TEST_F(SettingsTest, LastNumbersShowTheDetailOrNoSessionYet)
{
    makeView(SettingsTab::connection);
    EXPECT_TRUE(shows("No session yet."));
    model->setDetail("computer  1306x746  captured 30 fps");
    EXPECT_TRUE(shows("computer  1306x746  captured 30 fps"));
    EXPECT_FALSE(shows("No session yet."));
    // The expected text keeps its tags, so a label that took the detail for rich text would fail
    // here.
    model->setDetail("<i>Could not start</i>");
    EXPECT_TRUE(shows("<i>Could not start</i>")) << "plain text";
    // An emptied detail brings the placeholder back, even after real details were shown.
    model->setDetail("");
    EXPECT_TRUE(shows("No session yet."));
}

TEST_F(SettingsTest, ConnectionSwitchesWriteTheirSettings)
{
    makeView(SettingsTab::connection);
    view->show();
    QTest::mouseClick(button<Switch>(QStringLiteral("Use the relay only")), Qt::LeftButton);
    QTest::mouseClick(button<Switch>(QStringLiteral("Show a test picture")), Qt::LeftButton);
    EXPECT_TRUE(model->relayOnly());
    EXPECT_TRUE(model->testPicture());
    view->hide();
}

TEST_F(SettingsTest, ShowTheLogRevealsTheWritersLogFile)
{
    makeView(SettingsTab::connection);
    view->show();
    QTest::mouseClick(button<Outline>(QStringLiteral("Show the log in Files")), Qt::LeftButton);
    // Comparing the whole vector also proves that one click reveals the file once.
    EXPECT_EQ(fixture.desktop.revealed, std::vector<std::filesystem::path>{fixture.logFile()});
    view->hide();
}

TEST_F(SettingsTest, AboutShowsTheVersionAsWrittenAndTheServicePages)
{
    // The version is given twice: About prints the written text, "1.0", while General prints the
    // parsed version, "1.0.0".
    fixture.updates.current = Updater::Version::parse("1.0");
    fixture.updates.currentText = "1.0";
    makeView(SettingsTab::about);
    const std::string publisher(buildSettings::publisherName);
    // The full list is compared, so an added, lost or moved text fails too.
    EXPECT_EQ(
        tabTexts(),
        (std::vector<std::string>{
            "Pendrowel Display",
            "Version 1.0",
            "Your workspace, wherever you park. For use while parked.",
            "The picture is encrypted between your computer and the car's screen. Only the extra "
            "display, or a capture device you choose, is sent, never your computer's own screen.",
            "Privacy",
            "Terms",
            "Support",
            publisher}));
    EXPECT_NE(view->findChild<Lockup *>(), nullptr);
    view->show();
    for (const char *page : {"Privacy", "Terms", "Support"}) {
        QTest::mouseClick(button(QString::fromUtf8(page)), Qt::LeftButton);
    }
    EXPECT_EQ(fixture.desktop.opened,
              (std::vector<std::string>{"https://pendrowel.example/privacy",
                                        "https://pendrowel.example/terms",
                                        "https://pendrowel.example/support"}));
    view->hide();

    // The General tab shows the same copy's version normalised.
    view->setTab(SettingsTab::general);
    EXPECT_TRUE(shows("Version 1.0.0"));
}

TEST_F(SettingsTest, AboutWithoutAVersionIsInDevelopment)
{
    // No version is set in this test, and the tab puts words where the number would be.
    makeView(SettingsTab::about);
    EXPECT_TRUE(shows("Version in development"));
}

} // namespace
