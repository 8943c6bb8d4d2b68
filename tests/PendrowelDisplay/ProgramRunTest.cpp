#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <QDateTime>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>
#include <sys/types.h>

#include "PendrowelDisplay/model/Model.h"
#include "PendrowelDisplay/model/ModelTexts.h"
#include "ProgramInTheTray.h"
#include "core/Json.h"
#include "harness/ReceiverHarness.h"
#include "harness/XvfbDesktop.h"
#include "support/AccessibleWidgets.h"
#include "support/LookUntil.h"

namespace {

using namespace std::chrono_literals;

constexpr auto safetyNet = ProgramInTheTray::safetyNet;
constexpr auto setupDelay = Model::setupDelay;

QString title(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString setupTitle()
{
    return title(modeltexts::setupTitle);
}

QString settingsTitle()
{
    return title(modeltexts::settingsTitle);
}

bool windowShown(const QString &title)
{
    return ProgramInTheTray::windowShown(title);
}

// The program as scripts/run starts it: against the stand-in service on loopback, trusting the
// run's CA.
class ProgramOnTheStandIn : public testing::Test
{
protected:
    ProgramOnTheStandIn()
    {
        std::ofstream(QDir(program.home()).filePath(QStringLiteral("ca.pem")).toStdString())
            << harness.trustedCas().constFirst().toPem().toStdString();
    }

    void finishSetup() { program.finishSetup(); }

    void launch()
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PENDROWEL_SERVICE_ORIGIN"),
                           QString::fromStdString(harness.origin()));
        environment.insert(QStringLiteral("PENDROWEL_SERVICE_CA"),
                           QDir(program.home()).filePath(QStringLiteral("ca.pem")));
        program.launch(environment);
    }

    std::optional<AccessibleWidgets::Widget> focusInTheMenu(const QString &name)
    {
        return program.focusInTheMenu(name);
    }

    std::optional<AccessibleWidgets::Widget> focusOn(const QString &name)
    {
        return program.focusOn(name);
    }

    static bool key(const QString &name) { return ProgramInTheTray::key(name); }

    bool pressInTheMenu(const AccessibleWidgets::Widget &widget) { return program.press(widget); }

    bool checked(const AccessibleWidgets::Widget &widget) { return program.checked(widget); }

    int focusChanges() const { return program.focusChanges(); }

    bool ended() const { return program.ended(); }

    // Types the code the page shows into the menu's code field, with its space, as a person
    // does, and confirms the check number once the page shows it.
    void startFromTheMenu(const std::string &code)
    {
        ASSERT_TRUE(focusInTheMenu(QStringLiteral("Code on the car's screen")));
        const QString typed = QString::fromStdString(code.substr(0, 3) + " " + code.substr(3));
        ASSERT_EQ(
            QProcess::execute(
                QStringLiteral("xdotool"),
                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), typed}),
            0);
        ASSERT_TRUE(key(QStringLiteral("Return")));
        harness.waitForReceiver("r.car.checkNumber !== null", safetyNet);
        const auto match = focusInTheMenu(QStringLiteral("They match"));
        ASSERT_TRUE(match);
        ASSERT_TRUE(pressInTheMenu(*match));
    }

    // Starts the program again beside the running one, and waits for that copy to end.
    int launchASecondCopy()
    {
        QProcess second;
        second.setProcessEnvironment(program.environment());
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QStringLiteral(PENDROWEL_PROGRAM), {});
        if (!second.waitForFinished(std::chrono::milliseconds(safetyNet).count())
            || second.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return second.exitCode();
    }

    static inline const QString menuTitle = ProgramInTheTray::menuTitle;

    ReceiverHarness harness;
    ProgramInTheTray program{QStringLiteral(PENDROWEL_PROGRAM)};
};

// A first launch offers Set-up by itself. (Its pause is the model's, measured in virtual time by
// the model's tests; here the program's own start-up takes as long.)
TEST_F(ProgramOnTheStandIn, SetUpOpensOnAFirstLaunch)
{
    ASSERT_NO_FATAL_FAILURE(launch());

    EXPECT_TRUE(lookUntil([] { return windowShown(setupTitle()); }, safetyNet))
        << "no Set-up window";
}

// The run's whole path as a person takes it: the test picture switched on in Settings, the code
// the page shows typed into the menu and its check number confirmed there, brings the test
// picture into the page, where its bar code is read; Set-up stays closed once it is done, and
// once the display is ended Quit ends the program cleanly.
TEST_F(ProgramOnTheStandIn, ACodeTypedIntoTheMenuBringsTheTestPictureIntoThePage)
{
    finishSetup();
    const std::string code = harness.openPersonsReceiver();
    ASSERT_NO_FATAL_FAILURE(launch());

    // Settings opens from the menu; its Connection tab holds the switch, off at every launch.
    const auto settings = focusInTheMenu(QStringLiteral("Settings"));
    ASSERT_TRUE(settings);
    const int inTheMenu = focusChanges();
    ASSERT_TRUE(pressInTheMenu(*settings));
    ASSERT_TRUE(lookUntil([] { return windowShown(settingsTitle()); }, safetyNet))
        << "no Settings window";
    ASSERT_TRUE(lookUntil([&] { return focusChanges() > inTheMenu; }, safetyNet))
        << "the Settings window took no keyboard focus";
    ASSERT_TRUE(focusOn(QStringLiteral("Connection")));
    ASSERT_TRUE(key(QStringLiteral("space")));
    const auto testPicture = focusOn(QStringLiteral("Show a test picture"));
    ASSERT_TRUE(testPicture);
    ASSERT_FALSE(checked(*testPicture));
    const qint64 switchedOn = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(key(QStringLiteral("space")));
    ASSERT_TRUE(lookUntil([&] { return checked(*testPicture); }, safetyNet))
        << "the switch did not turn on";

    // A screen that was never paired shows a check number; the owner, seeing the same one in
    // the menu, confirms it, and the extra display's picture comes to the page.
    ASSERT_NO_FATAL_FAILURE(startFromTheMenu(code));
    // The page reads the picture's bar code, the time it was drawn at: after the switch went
    // on, on this machine's clock, which no other picture on the display would carry.
    const Json shown = harness.waitForReceiver(
        "r.picture.latest !== null && r.picture.latest.drawn >= " + std::to_string(switchedOn),
        safetyNet);
    EXPECT_LE(shown["picture"]["latest"]["drawn"].get<double>(),
              static_cast<double>(QDateTime::currentMSecsSinceEpoch()));

    // Set-up would have opened by now, had it been offered.
    lookUntil([this] {
        return program.sinceLaunch().elapsed() > 2 * std::chrono::milliseconds(setupDelay).count();
    });
    EXPECT_FALSE(windowShown(setupTitle()));

    const auto end = focusInTheMenu(QStringLiteral("End Display"));
    ASSERT_TRUE(end);
    ASSERT_TRUE(pressInTheMenu(*end));
    const auto quit = focusInTheMenu(QStringLiteral("Quit"));
    ASSERT_TRUE(quit);
    ASSERT_TRUE(pressInTheMenu(*quit));
    ASSERT_TRUE(lookUntil([this] { return ended(); }, safetyNet)) << "Quit did not end the program";
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
}

// Ctrl+C in a terminal, a logout or a service manager's stop end a live session as Quit does:
// the car hears goodbye, and the extra display goes with the room it took on the X screen.
TEST_F(ProgramOnTheStandIn, ASignalEndsALiveSessionAndLeavesTheScreenAsItWas)
{
    finishSetup();
    const std::string code = harness.openPersonsReceiver();
    ASSERT_NO_FATAL_FAILURE(launch());
    XvfbDesktop desktop;
    const XvfbDesktop::Rect screen = desktop.root();
    const std::size_t monitors = desktop.monitors().size();
    ASSERT_NO_FATAL_FAILURE(startFromTheMenu(code));
    harness.waitForReceiver("r.tracks.length > 0 && r.connection === 'connected'", safetyNet);
    ASSERT_GT(desktop.monitors().size(), monitors) << "no extra display while live";

    ASSERT_EQ(::kill(static_cast<pid_t>(program.process().processId()), SIGTERM), 0);
    ASSERT_TRUE(lookUntil([this] { return ended(); }, safetyNet)) << "the signal did not end it";
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
    EXPECT_EQ(desktop.monitors().size(), monitors) << "the extra display stayed";
    EXPECT_EQ(desktop.root(), screen) << "the X screen kept the extra display's room";
    // The page heard goodbye, and went on to a new code.
    harness.waitForReceiver("r.ended.includes('bye')", safetyNet);
}

// A second launch in the same login session leaves the running copy alone, opens its menu, and
// ends at once.
TEST_F(ProgramOnTheStandIn, ASecondLaunchOpensTheMenuOfTheFirstAndEnds)
{
    finishSetup();
    ASSERT_NO_FATAL_FAILURE(launch());
    program.iconCentre();
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(windowShown(menuTitle));

    EXPECT_EQ(launchASecondCopy(), 0);
    EXPECT_TRUE(lookUntil([] { return windowShown(menuTitle); }, safetyNet))
        << "the first copy's menu did not open";
    EXPECT_FALSE(ended()) << "the first copy ended";
}

} // namespace
