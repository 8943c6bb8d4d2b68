#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "PendrowelDisplay/ModelTexts.h"
#include "harness/ReceiverHarness.h"
#include "support/AccessibleWidgets.h"
#include "support/LookUntil.h"

namespace {

using namespace std::chrono_literals;

// Only a safety net for what takes a few seconds: a session to the page, a window to open.
constexpr auto safetyNet = 60s;
// The Set-up window is offered this long after launch.
constexpr auto setupDelay = 1s;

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

QString setupTitle()
{
    return QString::fromUtf8(modeltexts::setupTitle.data(),
                             static_cast<qsizetype>(modeltexts::setupTitle.size()));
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
        for (QProcess *process : {&m_program, &m_tray}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    void writeSettings(const std::string &json)
    {
        const QString folder = m_home.filePath(QStringLiteral(".config/pendrowel-display"));
        ASSERT_TRUE(QDir().mkpath(folder));
        std::ofstream(QDir(folder).filePath(QStringLiteral("defaults.json")).toStdString()) << json;
    }

    void launch()
    {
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
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(QStringLiteral(PENDROWEL_PROGRAM), {});
        ASSERT_TRUE(m_program.waitForStarted());
        sinceLaunch.start();
    }

    // Opens the menu from the tray icon unless `name` already shows in it, and gives that widget.
    std::optional<AccessibleWidgets::Widget> inTheMenu(const QString &name)
    {
        if (auto shown = widgets().findShowing(name)) {
            return shown;
        }
        const bool clicked = lookUntil(
            [] {
                // The tray grows around the icon once the program has put it there.
                const QString geometry = output(QStringLiteral("xdotool"),
                                                {QStringLiteral("search"),
                                                 QStringLiteral("--name"),
                                                 QStringLiteral("^panel$"),
                                                 QStringLiteral("getwindowgeometry"),
                                                 QStringLiteral("--shell")});
                const auto field = [&](const QString &key) {
                    for (const QString &line : geometry.split(QLatin1Char('\n'))) {
                        if (line.startsWith(key + QLatin1Char('='))) {
                            return line.mid(key.size() + 1).toInt();
                        }
                    }
                    return 0;
                };
                if (field(QStringLiteral("WIDTH")) < field(QStringLiteral("HEIGHT"))) {
                    return false;
                }
                const int x = field(QStringLiteral("X")) + field(QStringLiteral("WIDTH")) / 2;
                const int y = field(QStringLiteral("Y")) + field(QStringLiteral("HEIGHT")) / 2;
                return QProcess::execute(QStringLiteral("xdotool"),
                                         {QStringLiteral("mousemove"),
                                          QStringLiteral("--sync"),
                                          QString::number(x),
                                          QString::number(y),
                                          QStringLiteral("click"),
                                          QStringLiteral("1")})
                    == 0;
            },
            safetyNet);
        if (!clicked) {
            ADD_FAILURE() << "the program's icon never came into the tray";
            return std::nullopt;
        }
        std::optional<AccessibleWidgets::Widget> found;
        lookUntil([&] { return (found = widgets().findShowing(name)).has_value(); }, safetyNet);
        return found;
    }

    AccessibleWidgets &widgets()
    {
        if (!m_widgets) {
            m_widgets = std::make_unique<AccessibleWidgets>();
        }
        return *m_widgets;
    }

    bool ended() { return m_program.state() == QProcess::NotRunning; }

    ReceiverHarness harness;
    QElapsedTimer sinceLaunch;
    QProcess m_program;

private:
    QTemporaryDir m_home;
    QProcess m_tray;
    std::unique_ptr<AccessibleWidgets> m_widgets;
};

// A first launch offers Set-up after a pause, so that the menu comes first.
TEST_F(ProgramOnTheStandIn, SetUpOpensAfterAPauseOnAFirstLaunch)
{
    ASSERT_NO_FATAL_FAILURE(launch());

    ASSERT_TRUE(lookUntil([] { return windowShown(setupTitle()); }, safetyNet))
        << "no Set-up window";
    EXPECT_GE(sinceLaunch.elapsed(), std::chrono::milliseconds(setupDelay).count() - 100)
        << "Set-up opened before its pause was over";
}

// The run's whole path: the code the page shows, typed into the menu, brings the extra display's
// test picture into the page; Set-up stays closed once it is done, and Quit ends the program
// cleanly.
TEST_F(ProgramOnTheStandIn, ACodeTypedIntoTheMenuBringsThePictureIntoThePage)
{
    ASSERT_NO_FATAL_FAILURE(writeSettings(R"({"setupDone": true})"));
    const std::string code = harness.openPersonsReceiver();
    ASSERT_NO_FATAL_FAILURE(launch());

    const auto field = inTheMenu(QStringLiteral("Code on the car's screen"));
    ASSERT_TRUE(field) << "no code field in the menu";
    ASSERT_TRUE(widgets().focus(*field));
    // As the page shows it, with its space.
    const QString typed = QString::fromStdString(code.substr(0, 3) + " " + code.substr(3));
    ASSERT_EQ(QProcess::execute(
                  QStringLiteral("xdotool"),
                  {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), typed}),
              0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                {QStringLiteral("key"), QStringLiteral("Return")}),
              0);

    harness.waitForReceiver("r.picture.latest !== null", safetyNet);

    // Set-up would have opened by now, had it been offered.
    lookUntil([this] {
        return sinceLaunch.elapsed() > 2 * std::chrono::milliseconds(setupDelay).count();
    });
    EXPECT_FALSE(windowShown(setupTitle()));

    const auto quit = inTheMenu(QStringLiteral("Quit"));
    ASSERT_TRUE(quit) << "no Quit in the menu";
    ASSERT_TRUE(widgets().press(*quit));
    ASSERT_TRUE(lookUntil([this] { return ended(); }, safetyNet)) << "Quit did not end the program";
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
}

} // namespace
