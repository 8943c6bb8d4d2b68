/*
 * Starts the rendering program as a separate process and judges it by its exit code, its output
 * lines and the files it leaves. The tests cover a normal run, a folder that cannot be made, a
 * display platform that does not exist and two runs compared byte for byte. They share one list of
 * render names, from which both the expected output and the expected files are built, so a new or
 * renamed render has to be entered there.
 */
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "RenderProgram.h"

namespace {

const QString program = QStringLiteral(PENDROWEL_RENDER_PROGRAM);
const QString renderSwitch = QStringLiteral("-renderMenus");

// The file names of the fourteen renders, in the order they are made.
const QStringList renderNames = {
    QStringLiteral("menu-waiting"),
    QStringLiteral("menu-update"),
    QStringLiteral("menu-idle"),
    QStringLiteral("menu-link"),
    QStringLiteral("menu-link-number"),
    QStringLiteral("menu-connecting"),
    QStringLiteral("menu-compare"),
    QStringLiteral("menu-live"),
    QStringLiteral("settings-general"),
    QStringLiteral("settings-display"),
    QStringLiteral("settings-connection"),
    QStringLiteral("settings-devices"),
    QStringLiteral("settings-about"),
    QStringLiteral("setup"),
};

// Keeps the order of the list, so comparing the result with a run's output also checks the order
// of rendering: "rendered " gives "rendered menu-waiting" first and "rendered setup" last.
QStringList prefixed(const QString &prefix)
{
    QStringList lines;
    for (const QString &name : renderNames) {
        lines << prefix + name;
    }
    return lines;
}

TEST(ScreenshotMode, RendersTheFourteenStatesIntoAFolderItMakes)
{
    QTemporaryDir temporary;
    // Neither level exists yet, so the program has to make the parent folder as well.
    const QString folder = temporary.filePath(QStringLiteral("a/b"));

    const RenderRun run = runRenderProgram(program, {renderSwitch, folder});

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, prefixed(QStringLiteral("rendered ")));
    // The preview models keep no log, on the terminal either.
    EXPECT_EQ(run.errors.filter(QRegularExpression(QStringLiteral("^pendrowel\\."))),
              QStringList());
    QStringList expectedFiles;
    for (const QString &name : renderNames) {
        expectedFiles << name + QStringLiteral(".png");
    }
    // The list is in render order, with menu-waiting first, while the folder is listed by name,
    // with menu-compare first.
    expectedFiles.sort();
    // Hidden entries and folders are listed too, so a leftover temporary file would fail the
    // comparison.
    EXPECT_EQ(
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
        expectedFiles);
    for (const QString &name : renderNames) {
        SCOPED_TRACE(name.toStdString());
        // size() comes from the picture's header. A missing or unreadable file gives an invalid
        // size, which fails the checks below.
        QImageReader reader(QDir(folder).filePath(name + QStringLiteral(".png")), "png");
        const QSize size = reader.size();
        if (name.startsWith(QStringLiteral("menu-"))) {
            // Menus have a fixed width, 360 points at two pixels each, but a height that depends
            // on their content, so only its evenness is checked.
            EXPECT_EQ(size.width(), 720);
            EXPECT_GE(size.height(), 2);
            EXPECT_EQ(size.height() % 2, 0); // whole points
        } else if (name.startsWith(QStringLiteral("settings-"))) {
            // 820 by 626 points at two pixels per point.
            EXPECT_EQ(size, QSize(1640, 1252));
        } else {
            EXPECT_EQ(size, QSize(1640, 1072));
        }
    }
}

TEST(ScreenshotMode, AFolderThatCannotBeMadeGetsNothingAndTheRunStillEndsWell)
{
    QTemporaryDir temporary;
    // Below a regular file no folder can be made, whoever runs the test.
    const QString file = temporary.filePath(QStringLiteral("file"));
    // Opening for writing creates the file, and closing it at once leaves it empty; the last check
    // of this test relies on that size of 0.
    QFile regular(file);
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();

    const RenderRun run =
        runRenderProgram(program, {renderSwitch, file + QStringLiteral("/renders")});

    ASSERT_TRUE(run.finished);
    // A failed save shows only in the output lines, not in the exit code.
    EXPECT_EQ(run.exitCode, 0);
    // All fourteen names are expected, so one failure must not end the loop over the renders.
    EXPECT_EQ(run.lines, prefixed(QStringLiteral("could not render ")));
    EXPECT_EQ(QFileInfo(file).size(), 0);
}

TEST(ScreenshotMode, KeepsTheDisplayPlatformTheUserChose)
{
    QTemporaryDir temporary;
    const QString folder = temporary.filePath(QStringLiteral("renders"));

    // A platform that does not exist cannot start, so nothing is rendered.
    const RenderRun run =
        runRenderProgram(program, {renderSwitch, folder}, QStringLiteral("no-such-platform"));

    ASSERT_TRUE(run.finished);
    // Not a fixed code: the toolkit may abort, which the helper reports as -1.
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.lines.filter(QStringLiteral("rendered ")).isEmpty());
}

TEST(ScreenshotMode, TwoRunsGiveTheSameBytes)
{
    QTemporaryDir temporary;
    const QString first = temporary.filePath(QStringLiteral("first"));
    const QString second = temporary.filePath(QStringLiteral("second"));

    // Two separate processes, so anything that varies from one start to the next would show in the
    // bytes. Fatal, so that the files are compared only after good runs.
    ASSERT_EQ(runRenderProgram(program, {renderSwitch, first}).exitCode, 0);
    ASSERT_EQ(runRenderProgram(program, {renderSwitch, second}).exitCode, 0);

    for (const QString &name : renderNames) {
        SCOPED_TRACE(name.toStdString());
        QFile one(QDir(first).filePath(name + QStringLiteral(".png")));
        QFile other(QDir(second).filePath(name + QStringLiteral(".png")));
        ASSERT_TRUE(one.open(QIODevice::ReadOnly));
        ASSERT_TRUE(other.open(QIODevice::ReadOnly));
        // Compared inside EXPECT_TRUE so that a difference does not print the bytes of two
        // pictures.
        EXPECT_TRUE(one.readAll() == other.readAll());
    }
}

} // namespace
