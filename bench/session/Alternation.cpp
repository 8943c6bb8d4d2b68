/*
 * Runs the two senders one after the other within each pair, so slow changes in the machine's
 * state touch both about alike, and gathers the pairs in one comparison.
 */
#include "Alternation.h"

#include <memory>

#include "BaselineRun.h"
#include "CpuHog.h"
#include "OurSession.h"
#include "SessionBackends/DesktopServices.h"

namespace {

constexpr int warmUpSeconds = 3;

} // namespace

PairedComparison
measureAlternately(const BenchCase &benchCase, const BenchOptions &options, int busyCores)
{
    const std::string load =
        busyCores == 0 ? "idle" : "busy, " + std::to_string(busyCores) + " cores hogged";
    PairedComparison comparison(benchCase.label() + ", " + load);
    // Held until the function returns, so the load covers warm-up and measuring of both sides.
    const auto hog = busyCores > 0 ? std::make_unique<CpuHog>(busyCores) : nullptr;
    const bool onXServer = chooseDesktop(findDesktop()) == DesktopKind::x11;
    for (int pair = 0; pair < options.pairs; ++pair) {
        // Without an X server the pair is still added, with the reason in place of baseline
        // figures.
        Measured baseline = onXServer
            ? measureBaseline(benchCase, warmUpSeconds, options.measureSeconds)
            : Measured{std::nullopt, "Chromium shares the screens of an X server only", ""};
        Measured ours = measureOurs(benchCase, warmUpSeconds, options.measureSeconds);
        comparison.add({std::move(ours), std::move(baseline)});
    }
    return comparison;
}
