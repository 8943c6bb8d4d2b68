#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include "support/AccessibleWidgets.h"

// A program run as a person runs it on this machine: under a system tray (trayer) on the test's
// private X server, with a home of its own; its widgets are found over the accessibility bus, its
// keys typed with xdotool. Runs with a wrapper that starts a session bus and an X server
// (tests/e2e/run-program-session). Test threads only; failures are the running test's.
class ProgramInTheTray
{
public:
    // Only a safety net for what takes a few seconds: a window to open, the program to start.
    static constexpr std::chrono::seconds safetyNet{60};

    // The menu's window title.
    static inline const QString menuTitle = QStringLiteral("Pendrowel Display");

    // Starts the tray; `program` is the executable that launch() runs.
    explicit ProgramInTheTray(QString program);
    // Kills what is still running of the program and the tray.
    ~ProgramInTheTray();

    ProgramInTheTray(const ProgramInTheTray &) = delete;
    ProgramInTheTray &operator=(const ProgramInTheTray &) = delete;

    QString home() const { return m_home.path(); }

    // Marks Set-up as done in the program's settings, so that it does not open by itself.
    void finishSetup();

    // Lays out a desktop's one screen and starts the program in its home with `environment`
    // added; its own log is printed should the test fail.
    void launch(const QProcessEnvironment &environment);

    // The environment the program runs in.
    const QProcessEnvironment &environment() const { return m_environment; }

    // Where the program's icon is in the tray, once the program has put it there: the program is
    // up then.
    QPoint iconCentre();
    // Clicks the program's icon in the tray, once the program has put it there.
    void clickTheIcon();

    // Opens the menu from the tray unless it shows, and moves the keyboard focus to the widget
    // called `name` in it.
    std::optional<AccessibleWidgets::Widget> focusInTheMenu(const QString &name);
    // Moves the keyboard focus with Tab, as a person without a mouse would, through the window
    // that has it until it is on the widget called `name`.
    std::optional<AccessibleWidgets::Widget> focusOn(const QString &name);

    static bool key(const QString &name);

    bool press(const AccessibleWidgets::Widget &widget) { return m_widgets->press(widget); }

    bool checked(const AccessibleWidgets::Widget &widget) { return m_widgets->checked(widget); }

    int focusChanges() const { return m_widgets->focusChanges(); }

    // Whether a window of exactly this title shows on the X server.
    static bool windowShown(const QString &title);

    bool ended() const { return m_program.state() == QProcess::NotRunning; }

    QProcess &process() { return m_program; }

    // Since the program was started.
    const QElapsedTimer &sinceLaunch() const { return m_sinceLaunch; }

    // The program's own log, as it stands.
    QByteArray log() const;

private:
    QString m_executable;
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QProcess m_tray;
    QProcess m_program;
    QElapsedTimer m_sinceLaunch;
    std::unique_ptr<AccessibleWidgets> m_widgets;

    // How many Tabs go round a window at most.
    static constexpr int maxTabs = 40;
};
