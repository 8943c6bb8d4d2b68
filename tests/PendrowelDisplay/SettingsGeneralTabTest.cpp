/*
 * Checks the General tab: the version row with its title, note and button, the button that opens
 * Set-up, and the switches for automatic checks and opening at login. The version row is driven by
 * a table; each case puts the model in one state and compares both the shown texts and the static
 * functions of `GeneralTab` with what is expected. The other tests click a control in a shown view
 * and then look at the model or at the simulated services for the effect. Services are set before
 * `makeView`, while offers and states are given to the model afterwards, so the view also has to
 * follow changes.
 */
#include <QTest>

#include "PendrowelDisplay/kit/Outline.h"
#include "PendrowelDisplay/kit/Switch.h"
#include "PendrowelDisplay/live/AutostartLoginItem.h"
#include "PendrowelDisplay/views/GeneralTab.h"
#include "SettingsFixture.h"
#include "TolvoStream/updater/UpdaterRelease.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

// The note for an offer that brings no notes of its own, when neither the model nor a running
// display has anything to say.
const std::string defaultNote = "The app downloads it, checks it came from us, and it reopens.";

// One state of the model and the row it should give. A case names only what matters to it; the
// rest falls back to the defaults here, such as no display running and an enabled button.
struct VersionCase
{
    std::string name{};
    std::optional<std::string> current{}; // the running copy's version text
    std::optional<std::string> offered{}; // the release on offer
    std::string releaseNotes{};
    bool running = false;
    bool busy = false;
    bool updating = false;
    std::string modelNote{};
    std::string title{};
    // No value means that `updateNote` gives none, which is different from an empty text.
    std::optional<std::string> note{};
    std::string button{}; // "" for none
    // Compared only when a button is expected, so it has no effect in the "Installing" case.
    bool enabled = true;
};

class VersionRow : public SettingsTest, public ::testing::WithParamInterface<VersionCase>
{};

// An offer in which only the version and the notes matter to the tests. `version` has to be one
// that `parse` accepts, because the result is dereferenced at once.
Updater::Release release(const std::string &version, const std::string &notes)
{
    return {.version = *Updater::Version::parse(version),
            .url = "https://pendrowel.example/mac/download/Pendrowel-Display-" + version + ".zip",
            .sha256 = std::string(64, '0'),
            .size = 1,
            .notes = notes,
            .minOS = std::nullopt};
}

TEST_P(VersionRow, ShowsTitleNoteAndButton)
{
    const VersionCase &c = GetParam();
    // Without a current version the fixture's own state stays, which is what the development
    // copy's title rests on.
    if (c.current) {
        fixture.updates.current = Updater::Version::parse(*c.current);
        fixture.updates.currentText = c.current;
    }
    // The view is made before the offer and the states are set, so the row has to be brought up to
    // date by the model's changes, not just built correctly once.
    makeView(SettingsTab::general);
    if (c.offered) {
        model->setUpdate(release(*c.offered, c.releaseNotes));
    }
    model->setRunning(c.running);
    model->setBusy(c.busy);
    model->setUpdating(c.updating);
    model->setUpdateNote(c.modelNote);

    EXPECT_TRUE(shows(c.title));
    // The title is checked on the screen and at its source, so a failure tells a wrong text from
    // one that was not shown.
    EXPECT_EQ(GeneralTab::versionTitle(*model), c.title);
    EXPECT_EQ(GeneralTab::updateNote(*model), c.note);
    if (c.note) {
        EXPECT_TRUE(shows(*c.note));
    }
    const bool check = shows("Check now");
    const bool install = shows("Install and reopen");
    // Both buttons are looked for in each case, so the row can't show the two together. An empty
    // `button` requires that neither is there.
    EXPECT_EQ(check, c.button == "Check now");
    EXPECT_EQ(install, c.button == "Install and reopen");
    // `button` returns nullptr when nothing matches, so it is asked only where a button is
    // expected.
    if (!c.button.empty()) {
        EXPECT_EQ(button<Outline>(QString::fromStdString(c.button))->isEnabled(), c.enabled);
    }
}

// Together the cases fix the order in which a note is chosen: the model's note, then the request
// to end Display while it is running or busy, then the release's notes, then the default.
// "ModelNoteFirst" has the first three at once and expects "Could not check.".
// "ShortVersionNormalised" shows that the title comes from the parsed version, since "1.0" is
// shown as 1.0.0.
INSTANTIATE_TEST_SUITE_P(
    Offers,
    VersionRow,
    ::testing::Values(VersionCase{.name = "DevelopmentCopy",
                                  .current = std::nullopt,
                                  .offered = std::nullopt,
                                  .releaseNotes = {},
                                  .title = "Version in development",
                                  .note = std::nullopt,
                                  .button = "Check now"},
                      VersionCase{.name = "ShortVersionNormalised",
                                  .current = "1.0",
                                  .offered = std::nullopt,
                                  .releaseNotes = {},
                                  .title = "Version 1.0.0",
                                  .note = std::nullopt,
                                  .button = "Check now"},
                      VersionCase{.name = "ModelNoteWithoutOffer",
                                  .current = "1.0.0",
                                  .offered = std::nullopt,
                                  .releaseNotes = {},
                                  .modelNote = "This is the newest version.",
                                  .title = "Version 1.0.0",
                                  .note = "This is the newest version.",
                                  .button = "Check now"},
                      VersionCase{.name = "OfferWithNotes",
                                  .current = "1.0.0",
                                  .offered = "1.0.1",
                                  .releaseNotes = "Steadier picture on weak signal.",
                                  .title = "Version 1.0.1 is available",
                                  .note = "Steadier picture on weak signal.",
                                  .button = "Install and reopen"},
                      VersionCase{.name = "OfferWithoutNotes",
                                  .current = "1.0.0",
                                  .offered = "1.0.1",
                                  .releaseNotes = {},
                                  .title = "Version 1.0.1 is available",
                                  .note = defaultNote,
                                  .button = "Install and reopen"},
                      VersionCase{.name = "OfferWhileRunning",
                                  .current = "1.0.0",
                                  .offered = "1.0.1",
                                  .releaseNotes = "Steadier picture on weak signal.",
                                  .running = true,
                                  .title = "Version 1.0.1 is available",
                                  .note = "End Display first, then install.",
                                  .button = "Install and reopen",
                                  .enabled = false},
                      VersionCase{.name = "OfferWhileBusy",
                                  .current = "1.0.0",
                                  .offered = "1.0.1",
                                  .releaseNotes = {},
                                  .busy = true,
                                  .title = "Version 1.0.1 is available",
                                  .note = "End Display first, then install.",
                                  .button = "Install and reopen",
                                  .enabled = false},
                      VersionCase{.name = "ModelNoteFirst",
                                  .current = "1.0.0",
                                  .offered = "1.0.1",
                                  .releaseNotes = "Steadier picture on weak signal.",
                                  .running = true,
                                  .modelNote = "Could not check.",
                                  .title = "Version 1.0.1 is available",
                                  .note = "Could not check.",
                                  .button = "Install and reopen",
                                  .enabled = false},
                      VersionCase{.name = "Installing",
                                  .current = "1.0.0",
                                  .offered = "1.0.1",
                                  .releaseNotes = {},
                                  .updating = true,
                                  .modelNote = "Downloading 1.0.1",
                                  .title = "Version 1.0.1 is available",
                                  .note = "Downloading 1.0.1",
                                  .button = ""}),
    CaseName());

TEST_F(SettingsTest, CheckNowAsksTheModelForAManualCheck)
{
    makeView(SettingsTab::general);
    view->show();
    QTest::mouseClick(button<Outline>(QStringLiteral("Check now")), Qt::LeftButton);
    // Runs the work posted by the click, so that the check has given its answer before the note is
    // read.
    fixture.time.runPosted();
    // A development copy cannot check; a manual check says so in the note.
    EXPECT_FALSE(model->updateNote().empty());
    EXPECT_TRUE(shows(model->updateNote()));
    view->hide();
}

TEST_F(SettingsTest, InstallAndReopenInstallsTheOffer)
{
    fixture.updates.current = Updater::Version::parse("1.0.0");
    makeView(SettingsTab::general);
    // The offer is what puts "Install and reopen" in the row; without it the button would be
    // "Check now".
    model->setUpdate(release("1.0.1", {}));
    view->show();
    QTest::mouseClick(button<Outline>(QStringLiteral("Install and reopen")), Qt::LeftButton);
    // Run from no bundle, the install sends the owner to the download page instead.
    EXPECT_EQ(fixture.desktop.opened.size(), 1u);
    view->hide();
}

TEST_F(SettingsTest, ReviewOpensTheSetupWindow)
{
    makeView(SettingsTab::general);
    view->show();
    // The name is matched exactly, including the single ellipsis character.
    QTest::mouseClick(button<Outline>(QStringLiteral("Review…")), Qt::LeftButton);
    // The fixture has stored that set-up is done, so the window is there because of the click.
    EXPECT_NE(model->windows().window("setup"), nullptr);
    model->close("setup");
    view->hide();
}

// A single click leaves the setting off, so with nothing stored it has to start on.
TEST_F(SettingsTest, AutomaticCheckSwitchWritesTheSetting)
{
    makeView(SettingsTab::general);
    view->show();
    QTest::mouseClick(button<Switch>(QStringLiteral("Check for updates automatically")),
                      Qt::LeftButton);
    EXPECT_FALSE(model->autoUpdateCheck());
    view->hide();
}

// The switch must end where the login item is, not where the click would have put it.
TEST_F(SettingsTest, OpenAtLoginShowsWhatTheLoginItemTook)
{
    struct Step
    {
        // Whether the login item accepts a change during this step.
        bool works;
        bool shownAfterClick;
    };

    fixture.loginItem.enabled = true;
    makeView(SettingsTab::general);
    view->show();
    auto *openAtLogin = button<Switch>(QStringLiteral("Open at login"));
    EXPECT_TRUE(openAtLogin->isChecked()) << "read when the view is made";
    // From on, the first click turns it off. The second is refused, so it stays off; the third
    // turns it on; the fourth is refused, so it stays on. Both directions are thus tried with and
    // without success.
    for (const Step step :
         {Step{true, false}, Step{false, false}, Step{true, true}, Step{false, true}}) {
        fixture.loginItem.works = step.works;
        QTest::mouseClick(openAtLogin, Qt::LeftButton);
        // The switch, the view's state and the login item have to agree after each click,
        // including those that were refused.
        EXPECT_EQ(openAtLogin->isChecked(), step.shownAfterClick);
        EXPECT_EQ(view->state().openAtLogin, step.shownAfterClick);
        EXPECT_EQ(fixture.loginItem.enabled, step.shownAfterClick);
    }
    // Not read again while the view lives.
    fixture.loginItem.enabled = false;
    // Any change of the model would do to make the view update itself. The login item now says
    // off, so a fresh reading would turn the switch off.
    model->setRunning(true);
    EXPECT_TRUE(openAtLogin->isChecked());
    view->hide();
}

} // namespace
