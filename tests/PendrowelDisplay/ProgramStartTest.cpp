// The program started where no window system answers: it says in one line what it needs and
// ends with status 1, instead of the toolkit aborting.
#include <map>
#include <string>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

// One row of the table: what to add to the child's environment, and the words its error line then
// has to contain.
struct SessionCase
{
    std::string name;
    std::map<QString, QString> environment; // besides a copy of the test's, without the two
    QString said; // part of the one line
};

// The first row leaves both display variables unset. The other two name a display and a compositor
// where none is expected to answer, so the program gets past the check for unset variables and
// fails on connecting, which has its own wording.
std::vector<SessionCase> sessionCases()
{
    return {
        {"NothingSet", {}, QStringLiteral("neither WAYLAND_DISPLAY nor DISPLAY is set")},
        {"NoXServerThere",
         {{QStringLiteral("DISPLAY"), QStringLiteral(":97")}},
         QStringLiteral("no window system answers")},
        {"NoCompositorThere",
         {{QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-nowhere")}},
         QStringLiteral("no window system answers")},
    };
}

class ProgramWithoutADesktop : public testing::TestWithParam<SessionCase>
{};

TEST_P(ProgramWithoutADesktop, SaysWhatItNeedsAndEnds)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: with a value such as "offscreen" inherited from the test run, Qt
    // would need no window system and the program could start.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Inserted after the removals, or a row's own DISPLAY would be taken out again.
    for (const auto &[name, value] : GetParam().environment) {
        environment.insert(name, value);
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(PENDROWEL_PROGRAM), {});
    // Fatal on a timeout, since a process that still runs has no exit code to check.
    ASSERT_TRUE(program.waitForFinished(30'000));

    // An abort by the toolkit would read as CrashExit here, and the exit code means something only
    // after a normal exit.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    // Skipping empty parts keeps the newline that ends the message from counting as a second line.
    const QStringList lines = QString::fromUtf8(program.readAllStandardError())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Fatal, because front() below needs at least one line; the lines are joined with bars to show
    // what came instead.
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines.front().contains(QStringLiteral("needs a desktop session")));
    EXPECT_TRUE(lines.front().contains(GetParam().said)) << lines.front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Program,
                         ProgramWithoutADesktop,
                         testing::ValuesIn(sessionCases()),
                         CaseName());

} // namespace
