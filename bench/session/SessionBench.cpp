// The streaming road end to end: for each setting, the test picture sent to a Chromium page over
// loopback and read back there frame by frame, by our session and, in the same run, by Chromium
// itself as the baseline. Prints both sides' figures and ours over the baseline's; nothing here
// passes or fails on a figure. Needs an X server (scripts/bench runs it under with-xvfb).
//   session_bench [seconds measured per run, default 10] [only the settings whose name holds this]

#include <string>

#include <QApplication>

#include "BaselineRun.h"
#include "BenchCase.h"
#include "Figures.h"
#include "OurSession.h"

namespace {

constexpr int warmUpSeconds = 3;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv); // the session shows its test picture in a window
    // The session's windows come and go; that must not end the run.
    QApplication::setQuitOnLastWindowClosed(false);
    const int seconds = argc > 1 ? std::stoi(argv[1]) : 10;
    const std::string only = argc > 2 ? argv[2] : "";
    for (const BenchCase &benchCase : benchCases) {
        if (benchCase.label().find(only) == std::string::npos) {
            continue;
        }
        const Measured baseline = measureBaseline(benchCase, warmUpSeconds, seconds);
        const Measured ours = measureOurs(benchCase, warmUpSeconds, seconds);
        printComparison(benchCase.label(), ours, baseline);
    }
    return 0;
}
