#include <csignal>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/system/TerminationSignals.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

// Only a safety net: the pipe wakes the loop at once.
constexpr int safetyNetMs = 10000;

// Runs the event loop until `seen` holds `count` signals or the safety net ends it.
void waitFor(const std::vector<int> &seen, std::size_t count)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (seen.size() >= count) {
            loop.quit();
        }
    });
    poll.start(0);
    QTimer::singleShot(safetyNetMs, &loop, &QEventLoop::quit);
    loop.exec();
}

struct SignalCase
{
    std::string name;
    int number;
};

class EachTerminationSignal : public testing::TestWithParam<SignalCase>
{};

// The program goes on running after the signal and hears of it from its event loop, once,
// however often the signal comes while it ends.
TEST_P(EachTerminationSignal, ReachesTheEventLoopOnce)
{
    std::vector<int> seen;
    {
        const TerminationSignals handled([&seen](int number) { seen.push_back(number); });
        ASSERT_EQ(std::raise(GetParam().number), 0);
        EXPECT_TRUE(seen.empty()) << "called inside the signal handler";
        waitFor(seen, 1);
        EXPECT_EQ(seen, std::vector<int>{GetParam().number});

        ASSERT_EQ(std::raise(SIGTERM), 0);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(seen.size(), 1U) << "a later signal began a second ending";
    }
    struct sigaction now = {};
    ASSERT_EQ(sigaction(GetParam().number, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "the default handling is not back";
}

INSTANTIATE_TEST_SUITE_P(Signals,
                         EachTerminationSignal,
                         testing::Values(SignalCase{"Interrupt", SIGINT},
                                         SignalCase{"Terminate", SIGTERM},
                                         SignalCase{"HangUp", SIGHUP}),
                         CaseName());

} // namespace
