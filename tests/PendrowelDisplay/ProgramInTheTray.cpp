/*
 * Runs a real copy of the program as a child process beside a tray, works it with xdotool and the
 * accessibility bus, and reports what goes wrong as failures of the running test. The constructor
 * starts the tray without waiting for it; launch() waits for its window, starts the program and
 * then makes m_widgets, which the focus methods need. Settings and log are reached through paths
 * under the temporary home, and these must agree with the HOME and XDG folders that launch() sets.
 */
#include "ProgramInTheTray.h"

#include <iostream>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "PendrowelDisplay/model/Model.h"
#include "harness/XvfbDesktop.h"
#include "platform/defaults/UserDefaults.h"
#include "support/LookUntil.h"

namespace {

using namespace std::chrono_literals;

// What a short X tool prints; empty when it fails.
QString output(const QString &program, const QStringList &arguments)
{
    // A tool that cannot start, crashes or takes over 10 s counts as failed; one still running is
    // killed when `tool` goes out of scope.
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(10'000) || tool.exitStatus() != QProcess::NormalExit
        || tool.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

} // namespace

ProgramInTheTray::ProgramInTheTray(QString program)
    : m_executable(std::move(program))
{
    m_tray.setProcessChannelMode(QProcess::ForwardedChannels);
    // With the width type "request" the bar is as wide as its icons need, which iconCentre()
    // relies on.
    m_tray.start(QStringLiteral("trayer"),
                 {QStringLiteral("--edge"),
                  QStringLiteral("top"),
                  QStringLiteral("--widthtype"),
                  QStringLiteral("request"),
                  QStringLiteral("--height"),
                  QStringLiteral("24")});
}

// The log is read here in the body because m_home, destroyed after it, removes the folder the log
// is in.
ProgramInTheTray::~ProgramInTheTray()
{
    if (testing::Test::HasFailure()) {
        // The program's own log says where a run went wrong.
        std::cerr << "the program's log:\n" << log().toStdString() << '\n';
    }
    for (QProcess *process : {&m_program, &m_tray}) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            // Waits for the killed process to be gone, so that no QProcess is destroyed while its
            // process still runs.
            process->waitForFinished();
        }
    }
}

void ProgramInTheTray::finishSetup()
{
    const QString folder = m_home.filePath(QStringLiteral(".config/pendrowel-display"));
    UserDefaults::atPath(QDir(folder).filePath(QStringLiteral("defaults.json")).toStdString())
        ->set(StoredSettings::setupDoneKey, true);
}

void ProgramInTheTray::launch(const QProcessEnvironment &added)
{
    // A desktop's one screen, with room beside it for the extra display.
    XvfbDesktop().layOut(XvfbDesktop::Layout::realDesktop);
    // A failed ASSERT leaves only this method: the program is then not started and m_widgets stays
    // null, so callers have to check for a fatal failure before going on.
    ASSERT_TRUE(lookUntil([] { return windowShown(QStringLiteral("panel")); }))
        << "the tray did not start";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = m_home.path();
    environment.insert(QStringLiteral("HOME"), home);
    // Set as well as HOME, because XDG values inherited from the test's environment would take
    // precedence over it.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    // Its widgets are found as a screen reader finds them.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // The exit status is Quit's own: in a sanitized build the libraries' memory kept until exit
    // (GLib's, QtDBus's) is not counted against it.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    // Inserted last, so a variable given by the caller replaces one of the same name set above.
    environment.insert(added);
    m_environment = environment;
    m_program.setProcessEnvironment(environment);
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(m_executable, {});
    // This says only that the process runs; iconCentre() waits for its icon.
    ASSERT_TRUE(m_program.waitForStarted());
    m_sinceLaunch.start();
    m_widgets = std::make_unique<AccessibleWidgets>();
}

QPoint ProgramInTheTray::iconCentre()
{
    QString geometry;
    // Reads one number from lines such as WIDTH=24: the key and its equals sign take 6 characters,
    // and the rest gives 24. It sees the latest output, as `geometry` is captured by reference.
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
    // The middle of the whole tray window, which is the icon's own while no other icon is there:
    // X=700, Y=0 and a size of 24 by 24 give (712, 12).
    return {field(QStringLiteral("X")) + field(QStringLiteral("WIDTH")) / 2,
            field(QStringLiteral("Y")) + field(QStringLiteral("HEIGHT")) / 2};
}

void ProgramInTheTray::clickTheIcon()
{
    const QPoint centre = iconCentre();
    // iconCentre() reports a missing icon without stopping the test, so this check keeps a click
    // from being sent to a wrong place.
    ASSERT_FALSE(testing::Test::HasFailure());
    // Without --sync, which waits its 15 s out when the pointer is already there (a test before
    // clicked the same icon): the server takes the move and the click in the order sent.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                {QStringLiteral("mousemove"),
                                 QString::number(centre.x()),
                                 QString::number(centre.y()),
                                 QStringLiteral("click"),
                                 QStringLiteral("1")}),
              0);
}

std::optional<AccessibleWidgets::Widget> ProgramInTheTray::focusInTheMenu(const QString &name)
{
    // A menu already open is not clicked again, so several widgets can be reached in turn.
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

std::optional<AccessibleWidgets::Widget> ProgramInTheTray::focusOn(const QString &name)
{
    for (int step = 0; step < maxTabs; ++step) {
        // Looked at before the first Tab, so a widget that already has the focus costs no key
        // press.
        if (const auto focused = m_widgets->focused();
            focused && m_widgets->name(*focused) == name) {
            return focused;
        }
        // Counted before the key is sent, so that a quick change is not missed. Waiting for the
        // change keeps the next round from reading the old widget and pressing Tab once too often.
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

bool ProgramInTheTray::key(const QString &name)
{
    // No window is named, so the key goes to the one that has the keyboard focus.
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), name}) == 0;
}

bool ProgramInTheTray::windowShown(const QString &title)
{
    // The title goes into a regular expression, where ^ and $ keep longer titles from matching; a
    // character special to such expressions would be read as one.
    return !output(QStringLiteral("xdotool"),
                   {QStringLiteral("search"),
                    QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"),
                    QLatin1Char('^') + title + QLatin1Char('$')})
                .isEmpty();
}

QByteArray ProgramInTheTray::log() const
{
    QFile log(
        m_home.filePath(QStringLiteral(".local/state/Pendrowel Display/Pendrowel Display.log")));
    // At most the first 65,536 bytes, so the end of a longer log is left out; empty when the file
    // cannot be opened.
    return log.open(QIODevice::ReadOnly) ? log.read(64 * 1024) : QByteArray();
}
