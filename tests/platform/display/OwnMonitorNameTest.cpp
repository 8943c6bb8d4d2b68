/*
 * Checks the names that mark a virtual monitor as this program's, and the test for whether a
 * process still runs. A name carries a process id and a number, so a monitor can be traced to the
 * run that made it. Parsing is strict, and an accepted name must give the same text again.
 */
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/display/OwnMonitorName.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

struct NameCase
{
    std::string name;
    std::string text;
    std::optional<OwnMonitorName> parsed;
};

class OwnMonitorNames : public testing::TestWithParam<NameCase>
{};

TEST_P(OwnMonitorNames, ParseOnlyWhatThisProgramWrites)
{
    const auto parsed = OwnMonitorName::parse(GetParam().text);
    ASSERT_EQ(parsed.has_value(), GetParam().parsed.has_value());
    if (parsed) {
        EXPECT_EQ(parsed->pid, GetParam().parsed->pid);
        EXPECT_EQ(parsed->number, GetParam().parsed->number);
        EXPECT_EQ(parsed->text(), GetParam().text);
    }
}

// The whole text must match, case included. Zero and negative ids are refused: to kill() they mean
// process groups, not one process.
INSTANTIATE_TEST_SUITE_P(
    OwnMonitorName,
    OwnMonitorNames,
    testing::Values(NameCase{"Ours", "PENDROWEL-4242-3", OwnMonitorName{4242, 3}},
                    NameCase{"SomeoneElses", "HDMI-1", std::nullopt},
                    NameCase{"NoNumber", "PENDROWEL-4242", std::nullopt},
                    NameCase{"NegativeProcess", "PENDROWEL--4-1", std::nullopt},
                    NameCase{"ProcessZero", "PENDROWEL-0-1", std::nullopt},
                    NameCase{"TrailingText", "PENDROWEL-4242-3x", std::nullopt},
                    NameCase{"OtherCase", "pendrowel-4242-3", std::nullopt}),
    CaseName());

TEST(OwnMonitorName, TellsLiveProcessesFromEndedOnes)
{
    EXPECT_TRUE(processIsAlive(getpid()));
    EXPECT_TRUE(processIsAlive(1)); // not ours to signal, still alive
    const pid_t child = fork();
    if (child == 0) {
        // Leaves without the exit handlers and buffered output that the child copied from the test
        // program.
        _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    // An ended child keeps its process id until it is waited for, so without this it could still
    // count as alive.
    waitpid(child, &status, 0);
    EXPECT_FALSE(processIsAlive(child));
}

} // namespace
