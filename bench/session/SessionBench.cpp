// The streaming road end to end: for each setting, the test picture sent to a Chromium page over
// loopback and read back there frame by frame, by our session and, in the same run, by Chromium
// itself as the baseline. Prints both sides' figures and ours over the baseline's; nothing here
// passes or fails on a figure. Runs on the window system the program finds: an X server
// (scripts/bench runs it under with-xvfb) or GNOME's compositor (scripts/bench --mutter, under
// with-mutter). Chromium shares a screen only of an X server, so on the compositor ours runs
// alone: compare with an X server's run of the same settings.
//   session_bench [seconds measured per run, default 10] [only the settings whose name holds this]

#include <string>

#include <QApplication>

#include "BaselineRun.h"
#include "BenchCase.h"
#include "Figures.h"
#include "OurSession.h"
#include "SessionBackends/DesktopServices.h"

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
    const bool onXServer = chooseDesktop(findDesktop()) == DesktopKind::x11;
    for (const BenchCase &benchCase : benchCases) {
        if (benchCase.label().find(only) == std::string::npos) {
            continue;
        }
        const Measured baseline = onXServer
            ? measureBaseline(benchCase, warmUpSeconds, seconds)
            : Measured{std::nullopt, "Chromium shares the screens of an X server only", ""};
        const Measured ours = measureOurs(benchCase, warmUpSeconds, seconds);
        printComparison(benchCase.label(), ours, baseline);
    }
    return 0;
}
