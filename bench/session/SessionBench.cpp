// The streaming road end to end: for each setting, the test picture sent to a Chromium page over
// loopback and read back there frame by frame, by our session and, in the same run, by Chromium
// itself as the baseline, the two alternating. Prints both sides' figures and ours over the
// baseline's, on the idle machine and, when asked, on a busy one; nothing here passes or fails on a
// figure. Runs on the window system the program finds: an X server (scripts/bench runs it under
// with-xvfb) or GNOME's compositor (scripts/bench --mutter, under with-mutter). Chromium shares a
// screen only of an X server, so on the compositor ours runs alone: compare with an X server's run
// of the same settings. The command line is BenchOptions'.

#include <cstdio>
#include <stdexcept>
#include <vector>

#include <QApplication>

#include "Alternation.h"
#include "BenchCase.h"
#include "BenchOptions.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv); // the session shows its test picture in a window
    // The session's windows come and go; that must not end the run.
    QApplication::setQuitOnLastWindowClosed(false);
    BenchOptions options;
    try {
        options = BenchOptions::parse(argc, argv);
    } catch (const std::invalid_argument &wrong) {
        std::fprintf(stderr, "session_bench: %s\n", wrong.what());
        return 2;
    }
    std::vector<PairedComparison> comparisons;
    for (const BenchCase &benchCase : benchCases) {
        if (benchCase.label().find(options.only) == std::string::npos) {
            continue;
        }
        std::vector<int> loads{0};
        if (options.busyCores > 0) {
            loads.push_back(options.busyCores);
        }
        for (const int busyCores : loads) {
            comparisons.push_back(measureAlternately(benchCase, options, busyCores));
            comparisons.back().print();
        }
    }
    printSummary(comparisons);
    return 0;
}
