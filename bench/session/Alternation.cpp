#include "Alternation.h"

#include <memory>

#include "BaselineRun.h"
#include "CpuHog.h"
#include "OurSession.h"

namespace {

constexpr int warmUpSeconds = 3;

} // namespace

PairedComparison
measureAlternately(const BenchCase &benchCase, const BenchOptions &options, int busyCores)
{
    const std::string load =
        busyCores == 0 ? "idle" : "busy, " + std::to_string(busyCores) + " cores hogged";
    PairedComparison comparison(benchCase.label() + ", " + load);
    const auto hog = busyCores > 0 ? std::make_unique<CpuHog>(busyCores) : nullptr;
    for (int pair = 0; pair < options.pairs; ++pair) {
        Measured baseline = measureBaseline(benchCase, warmUpSeconds, options.measureSeconds);
        Measured ours = measureOurs(benchCase, warmUpSeconds, options.measureSeconds);
        comparison.add({std::move(ours), std::move(baseline)});
    }
    return comparison;
}
