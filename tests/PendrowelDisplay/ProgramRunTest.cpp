#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/types.h>

#include "PendrowelDisplay/Model.h"
#include "PendrowelDisplay/ModelTexts.h"
#include "core/Json.h"
#include "harness/ReceiverHarness.h"
#include "harness/XvfbDesktop.h"
#include "platform/defaults/UserDefaults.h"
#include "support/AccessibleWidgets.h"
#include "support/LookUntil.h"

namespace {

using namespace std::chrono_literals;

// Only a safety net for what takes a few seconds: a session to the page, a window to open.
constexpr auto safetyNet = 60s;
constexpr auto setupDelay = Model::setupDelay;

// What a short X tool prints; empty when it fails.
QString output(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(10'000) || tool.exitStatus() != QProcess::NormalExit
        || tool.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

bool windowShown(const QString &title)
{
    return !output(QStringLiteral("xdotool"),
                   {QStringLiteral("search"),
                    QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"),
                    QLatin1Char('^') + title + QLatin1Char('$')})
                .isEmpty();
}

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

// The program as scripts/run starts it: against the stand-in service on loopback, trusting the
// run's CA, under a system tray (trayer) on a private X server, with a home of its own.
class ProgramOnTheStandIn : public testing::Test
{
protected:
    ProgramOnTheStandIn()
    {
        std::ofstream(m_home.filePath(QStringLiteral("ca.pem")).toStdString())
            << harness.trustedCas().constFirst().toPem().toStdString();
        m_tray.setProcessChannelMode(QProcess::ForwardedChannels);
        m_tray.start(QStringLiteral("trayer"),
                     {QStringLiteral("--edge"),
                      QStringLiteral("top"),
                      QStringLiteral("--widthtype"),
                      QStringLiteral("request"),
                      QStringLiteral("--height"),
                      QStringLiteral("24")});
    }

    ~ProgramOnTheStandIn() override
    {
        if (HasFailure()) {
            // The program's own log says where a run went wrong.
            QDirIterator logs(m_home.filePath(QStringLiteral(".local/state")),
                              QDir::Files,
                              QDirIterator::Subdirectories);
            while (logs.hasNext()) {
                QFile log(logs.next());
                if (log.open(QIODevice::ReadOnly)) {
                    std::cerr << log.fileName().toStdString() << ":\n"
                              << log.read(64 * 1024).toStdString() << '\n';
                }
            }
        }
        for (QProcess *process : {&m_program, &m_tray}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    void finishSetup()
    {
        const QString folder = m_home.filePath(QStringLiteral(".config/pendrowel-display"));
        UserDefaults::atPath(QDir(folder).filePath(QStringLiteral("defaults.json")).toStdString())
            ->set(Model::setupDoneKey, true);
    }

    void launch()
    {
        // A desktop's one screen, with room beside it for the extra display.
        XvfbDesktop().layOut(XvfbDesktop::Layout::realDesktop);
        ASSERT_TRUE(lookUntil([] { return windowShown(QStringLiteral("panel")); }))
            << "the tray did not start";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString home = m_home.path();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"),
                           home + QStringLiteral("/.local/state"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("PENDROWEL_SERVICE_ORIGIN"),
                           QString::fromStdString(harness.origin()));
        environment.insert(QStringLiteral("PENDROWEL_SERVICE_CA"),
                           m_home.filePath(QStringLiteral("ca.pem")));
        // Its widgets are found as a screen reader finds them.
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        // The exit status is Quit's own: in a sanitized build the libraries' memory kept until
        // exit (GLib's, QtDBus's) is not counted against it.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        m_environment = environment;
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(QStringLiteral(PENDROWEL_PROGRAM), {});
        ASSERT_TRUE(m_program.waitForStarted());
        sinceLaunch.start();
        m_widgets = std::make_unique<AccessibleWidgets>();
    }

    // Where the program's icon is in the tray, once the program has put it there: the program is
    // up then.
    QPoint iconCentre()
    {
        QString geometry;
        const auto field = [&](const QString &key) {
            for (const QString &line : geometry.split(QLatin1Char('\n'))) {
                if (line.startsWith(key + QLatin1Char('='))) {
                    return line.mid(key.size() + 1).toInt();
                }
            }
            return 0;
        };
        // The tray grows around the icon.
        EXPECT_TRUE(lookUntil(
            [&] {
                geometry = output(QStringLiteral("xdotool"),
                                  {QStringLiteral("search"),
                                   QStringLiteral("--name"),
                                   QStringLiteral("^panel$"),
                                   QStringLiteral("getwindowgeometry"),
                                   QStringLiteral("--shell")});
                return field(QStringLiteral("WIDTH")) >= field(QStringLiteral("HEIGHT"));
            },
            safetyNet))
            << "the program's icon never came into the tray";
        return {field(QStringLiteral("X")) + field(QStringLiteral("WIDTH")) / 2,
                field(QStringLiteral("Y")) + field(QStringLiteral("HEIGHT")) / 2};
    }

    // Clicks the program's icon in the tray, once the program has put it there.
    void clickTheIcon()
    {
        const QPoint centre = iconCentre();
        ASSERT_FALSE(HasFailure());
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                    {QStringLiteral("mousemove"),
                                     QStringLiteral("--sync"),
                                     QString::number(centre.x()),
                                     QString::number(centre.y()),
                                     QStringLiteral("click"),
                                     QStringLiteral("1")}),
                  0);
    }

    // Opens the menu from the tray unless it shows, and moves the keyboard focus to the widget
    // called `name` in it.
    std::optional<AccessibleWidgets::Widget> focusInTheMenu(const QString &name)
    {
        if (!windowShown(menuTitle)) {
            clickTheIcon();
            if (testing::Test::HasFatalFailure()
                || !lookUntil([] { return windowShown(menuTitle); }, safetyNet)) {
                ADD_FAILURE() << "the icon's click opened no menu";
                return std::nullopt;
            }
        }
        return focusOn(name);
    }

    // Moves the keyboard focus with Tab, as a person without a mouse would, through the window
    // that has it until it is on the widget called `name`.
    std::optional<AccessibleWidgets::Widget> focusOn(const QString &name)
    {
        for (int step = 0; step < maxTabs; ++step) {
            if (const auto focused = m_widgets->focused();
                focused && m_widgets->name(*focused) == name) {
                return focused;
            }
            const int before = m_widgets->focusChanges();
            if (!key(QStringLiteral("Tab"))
                || !lookUntil([&] { return m_widgets->focusChanges() > before; }, 10s)) {
                ADD_FAILURE() << "Tab moved no focus on the way to " << name.toStdString();
                return std::nullopt;
            }
        }
        ADD_FAILURE() << "the focus never came to " << name.toStdString();
        return std::nullopt;
    }

    static bool key(const QString &name)
    {
        return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), name}) == 0;
    }

    bool pressInTheMenu(const AccessibleWidgets::Widget &widget)
    {
        return m_widgets->press(widget);
    }

    bool checked(const AccessibleWidgets::Widget &widget) { return m_widgets->checked(widget); }

    int focusChanges() const { return m_widgets->focusChanges(); }

    bool ended() { return m_program.state() == QProcess::NotRunning; }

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
        second.setProcessEnvironment(m_environment);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QStringLiteral(PENDROWEL_PROGRAM), {});
        if (!second.waitForFinished(std::chrono::milliseconds(safetyNet).count())
            || second.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return second.exitCode();
    }

    // The menu's window.
    static inline const QString menuTitle = QStringLiteral("Pendrowel Display");

    ReceiverHarness harness;
    QElapsedTimer sinceLaunch;
    QProcess m_program;

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QProcess m_tray;
    std::unique_ptr<AccessibleWidgets> m_widgets;

    // How many Tabs go round a window at most.
    static constexpr int maxTabs = 40;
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
        return sinceLaunch.elapsed() > 2 * std::chrono::milliseconds(setupDelay).count();
    });
    EXPECT_FALSE(windowShown(setupTitle()));

    const auto end = focusInTheMenu(QStringLiteral("End Display"));
    ASSERT_TRUE(end);
    ASSERT_TRUE(pressInTheMenu(*end));
    const auto quit = focusInTheMenu(QStringLiteral("Quit"));
    ASSERT_TRUE(quit);
    ASSERT_TRUE(pressInTheMenu(*quit));
    ASSERT_TRUE(lookUntil([this] { return ended(); }, safetyNet)) << "Quit did not end the program";
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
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

    ASSERT_EQ(::kill(static_cast<pid_t>(m_program.processId()), SIGTERM), 0);
    ASSERT_TRUE(lookUntil([this] { return ended(); }, safetyNet)) << "the signal did not end it";
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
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
    iconCentre();
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(windowShown(menuTitle));

    EXPECT_EQ(launchASecondCopy(), 0);
    EXPECT_TRUE(lookUntil([] { return windowShown(menuTitle); }, safetyNet))
        << "the first copy's menu did not open";
    EXPECT_FALSE(ended()) << "the first copy ended";
}

} // namespace
