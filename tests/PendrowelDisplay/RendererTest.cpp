/*
 * Tests the screenshot mode's parts inside the test process: the reading of the command-line
 * switch, the services behind a preview model, the model fields each checked state sets, and the
 * saving of a widget to a picture. The state tests look a state up by name in Renderer::states()
 * and apply it to a fresh preview model. The saving test instead passes its own state with a small
 * probe widget to renderAll, so it depends on none of the real views.
 */
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/preview/PreviewServices.h"
#include "PendrowelDisplay/preview/Renderer.h"
#include "core/BuildSettings.h"
#include "core/Scheduler.h"

namespace {

TEST(RenderSwitch, TakesTheFolderAfterTheFirstSwitchThatHasOne)
{
    struct Case
    {
        std::vector<std::string> arguments;
        std::optional<std::string> folder;
    };

    // The switch is matched exactly, with its capitals, and a folder before it does not count.
    // What follows the first switch is taken as it stands, even when it looks like a switch: in
    // the last row the folder is "-renderMenus", not "B".
    const Case cases[] = {
        {{}, std::nullopt},
        {{"-renderMenus"}, std::nullopt},
        {{"A", "-renderMenus"}, std::nullopt},
        {{"-rendermenus", "A"}, std::nullopt},
        {{"-renderMenus", "A"}, "A"},
        {{"-x", "-renderMenus", "A"}, "A"},
        {{"-renderMenus", "A", "-renderMenus", "B"}, "A"},
        {{"-renderMenus", "-renderMenus", "B"}, "-renderMenus"},
    };
    for (const Case &given : cases) {
        SCOPED_TRACE(testing::PrintToString(given.arguments));
        EXPECT_EQ(Renderer::folderFrom(given.arguments), given.folder);
    }
}

TEST(RenderSwitch, TheProgramsNameIsNoArgument)
{
    // With the first entry skipped as the program's name, only "A" is left, and there is no switch
    // to find. Reading from index 0 would wrongly give "A".
    const char *const named[] = {"-renderMenus", "A"};
    EXPECT_EQ(Renderer::folderFrom(2, named), std::nullopt);
    const char *const withFolder[] = {"pendrowel-display", "-renderMenus", "A"};
    EXPECT_EQ(Renderer::folderFrom(3, withFolder), "A");
}

TEST(PreviewServices, APreviewModelShowsOneUnnamedCarOnAFixedMachine)
{
    struct Case
    {
        PreviewConditions conditions;
        bool lidClosed;
        bool allowed;
    };

    // A row names only the condition it changes. The first row shows the defaults: lid open and
    // permissions given.
    const Case cases[] = {
        {{}, false, true},
        {{.lidClosed = true}, true, true},
        {{.permissionsGiven = false}, false, false},
    };
    for (const Case &given : cases) {
        SCOPED_TRACE(testing::Message() << given.lidClosed << given.allowed);
        // Declared before the model so that it is destroyed after it; the model is built from
        // these services.
        PreviewServices previews(given.conditions);
        const Model model(previews.services());
        const ModelServices &services = model.services();

        EXPECT_EQ(model.linkedCount(), 1);
        EXPECT_EQ(model.carNames(), std::vector<std::string>{"Your car"});
        EXPECT_TRUE(services.power.onAC());
        EXPECT_EQ(services.power.lidClosed(), given.lidClosed);
        EXPECT_FALSE(services.power.hasOtherMonitor());
        // The one condition permissionsGiven drives both the screen recording and the pointer
        // permission, so both are held against the same expected value.
        EXPECT_EQ(services.screenCapture.isAllowed(), given.allowed);
        EXPECT_EQ(services.pointerEvents.isTrusted(), given.allowed);
        EXPECT_EQ(model.acceptTouch(), given.allowed); // no stored choice: as the pointer allows
        EXPECT_FALSE(services.loginItem.isEnabled());
        EXPECT_EQ(services.origin, buildSettings::serviceOrigin);
        EXPECT_EQ(services.computerName, PreviewServices::computerName);
        // Fatal, because the next line reads through the optional.
        ASSERT_TRUE(services.updates.current.has_value());
        EXPECT_EQ(services.updates.current->description(), PreviewServices::version);
        EXPECT_EQ(model.picture(), Model::Picture::automatic);
        EXPECT_TRUE(model.matchWindow());
        EXPECT_FALSE(model.canHear());
    }
}

// Screenshots must not change with the moment they are taken, so neither posted work nor a timer
// may run and the clock has to give the same reading twice.
TEST(PreviewServices, TimeStandsStill)
{
    PreviewServices previews;
    Scheduler &scheduler = previews.services().main;
    int runs = 0;
    scheduler.post([&] { ++runs; });
    // Kept in a variable so that the timer still exists while events are processed; otherwise its
    // silence could come from having been dropped. The delay is zero, so it would be due at once.
    const Timer timer = scheduler.after(std::chrono::nanoseconds(0), [&] { ++runs; });
    // Gives anything queued on Qt's event loop its chance to run before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(previews.services().clock.wallNow(), previews.services().clock.wallNow());
}

// The model of a screenshot state, with its fields set.
struct StateModel
{
    // Has to stay above the model: members are initialised in this order, and the model takes its
    // services from here.
    PreviewServices previews;
    Model model{previews.services()};

    // Applies the first state with the given name. An unknown name fails the test but does not
    // stop it, and the model then keeps its initial values.
    explicit StateModel(const std::string &name)
    {
        for (const preview::State &state : Renderer::states()) {
            if (state.name == name) {
                state.set(model);
                return;
            }
        }
        ADD_FAILURE() << "no state " << name;
    }
};

TEST(ScreenshotStates, AreTheFourteenInOrder)
{
    std::vector<std::string> names;
    for (const preview::State &state : Renderer::states()) {
        names.push_back(state.name);
    }
    // Comparing whole vectors checks the number, the names and the order together.
    EXPECT_EQ(names,
              (std::vector<std::string>{"menu-waiting",
                                        "menu-update",
                                        "menu-idle",
                                        "menu-link",
                                        "menu-link-number",
                                        "menu-connecting",
                                        "menu-compare",
                                        "menu-live",
                                        "settings-general",
                                        "settings-display",
                                        "settings-connection",
                                        "settings-devices",
                                        "settings-about",
                                        "setup"}));
}

TEST(ScreenshotStates, OfferTheSampleReleaseTheUpdaterAccepts)
{
    const StateModel state("menu-update");
    // Fatal, since the reference below is taken from the optional.
    ASSERT_TRUE(state.model.update().has_value());
    const Updater::Release &release = *state.model.update();
    EXPECT_EQ(release.version.description(), "1.0.1");
    EXPECT_EQ(release.url,
              std::string(buildSettings::serviceOrigin)
                  + "/mac/download/Pendrowel-Display-1.0.1.zip");
    EXPECT_EQ(release.sha256, std::string(64, '0'));
    EXPECT_EQ(release.size, 1);
    EXPECT_EQ(release.notes, "Steadier picture on weak signal.");
    EXPECT_TRUE(state.model.canHear());
}

TEST(ScreenshotStates, ShowALiveSessionAtStrengthFour)
{
    const StateModel state("menu-live");
    EXPECT_TRUE(state.model.running());
    EXPECT_EQ(state.model.strength(), 4);
    EXPECT_EQ(state.model.numbers().width, 1306);
    EXPECT_EQ(state.model.numbers().height, 746);
    // The size in this line has to agree with the numbers checked above it.
    EXPECT_EQ(state.model.detail(),
              "computer  1306x746  captured 30 fps  sent 30 fps  1.4 Mbps  round trip 41 ms");
}

TEST(ScreenshotStates, LinkWithACodeWhenNothingIsLinked)
{
    // Each state gets its own model, so nothing set for the code can reach the state with the
    // number.
    const StateModel link("menu-link");
    EXPECT_EQ(link.model.linkedCount(), 0);
    EXPECT_TRUE(link.model.linkCode().has_value());
    const StateModel number("menu-link-number");
    EXPECT_EQ(number.model.linkedCount(), 0);
    EXPECT_EQ(number.model.linkNumber(), "418 207");
}

// A view that paints itself one colour and counts how often it was shown.
class ProbeView final : public QWidget
{
public:
    // Only a reference to the counter is kept, so the count can still be read after the renderer
    // has destroyed the view.
    explicit ProbeView(int &shown)
        : m_shown(shown)
    {}

protected:
    void showEvent(QShowEvent *) override { ++m_shown; }

    // Fills the whole widget, so the test can check opposite corners of the saved picture.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::darkCyan); }

private:
    int &m_shown;
};

TEST(PreviewRender, SavesAViewAtTwoPixelsPerPointWithoutShowingIt)
{
    QTemporaryDir folder;
    int shown = 0;
    // The second member sets up the model, which this view does not need; the third makes the
    // view.
    const preview::State probe{"probe",
                               [](Model &) {},
                               [&](Model &) {
                                   auto view = std::make_unique<ProbeView>(shown);
                                   // The size in points: at two pixels per point, 30 by 20 has to
                                   // come out as 60 by 40.
                                   view->setFixedSize(30, 20);
                                   return std::unique_ptr<QWidget>(std::move(view));
                               }};
    std::ostringstream out;
    preview::renderAll({probe}, folder.path().toStdString(), out);

    EXPECT_EQ(out.str(), "rendered probe\n");
    EXPECT_EQ(shown, 0);
    const QImage picture(folder.filePath(QStringLiteral("probe.png")));
    // A missing or unreadable file loads as a null image, whose pixels cannot be read.
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(60, 40));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::darkCyan));
    // The last pixel, 59 and 39 counted from 0. A view painted at one pixel per point would cover
    // only the top left quarter and miss it.
    EXPECT_EQ(picture.pixelColor(59, 39), QColor(Qt::darkCyan));
}

} // namespace
