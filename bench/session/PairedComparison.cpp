/*
 * Gathers pairs of benchmark runs and reduces each figure to medians and ratios, printed as text
 * tables on standard output. A run comes in through add() with its figures or a reason for having
 * none. A missing figure travels as an empty optional through the median to the printed "-", so a
 * failed run leaves the other runs' results standing.
 */
#include "PairedComparison.h"

#include <algorithm>
#include <cstdio>

namespace {

using Member = std::optional<double> Figures::*;

// To the callers, a run without figures and a run whose figures lack this one look the same.
std::optional<double> figure(const Measured &side, Member member)
{
    return side.figures ? (*side.figures).*member : std::nullopt;
}

// Takes a copy, since it sorts. {3, 1, 2} gives 2; {4, 1, 3, 2} gives 2.5, the mean of the two in
// the middle.
std::optional<double> median(std::vector<double> values)
{
    if (values.empty()) {
        return std::nullopt;
    }
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A figure with one decimal, a ratio with two; "-" when missing.
enum class Decimals {
    one,
    two
};

std::string number(std::optional<double> value, Decimals decimals)
{
    char text[32] = "-";
    if (value) {
        std::snprintf(text, sizeof text, decimals == Decimals::one ? "%.1f" : "%.2f", *value);
    }
    return text;
}

// "47.7 [41.2..52.0]": the median and the range of one side's runs.
std::string spread(const std::vector<double> &values)
{
    // minmax needs at least one value.
    if (values.empty()) {
        return "-";
    }
    const auto [low, high] = std::ranges::minmax(values);
    return number(median(values), Decimals::one) + " [" + number(low, Decimals::one) + ".."
        + number(high, Decimals::one) + "]";
}

} // namespace

PairedComparison::PairedComparison(std::string label)
    : m_label(std::move(label))
{}

void PairedComparison::add(RunPair pair)
{
    m_pairs.push_back(std::move(pair));
}

// Divides within each pair first, then takes the median. Ours 10, 30, 50 against the baseline's
// 20, 25, 100 gives the ratios 0.5, 1.2, 0.5 and so 0.5, where the quotient of the two medians
// would be 30 / 25 = 1.2.
std::optional<double> PairedComparison::ratioMedian(Member member) const
{
    std::vector<double> ratios;
    for (const RunPair &pair : m_pairs) {
        const auto ours = figure(pair.ours, member);
        const auto baseline = figure(pair.baseline, member);
        // Dividing by zero would give infinity or NaN, and NaN breaks the ordering the sort relies
        // on.
        if (ours && baseline && *baseline != 0) {
            ratios.push_back(*ours / *baseline);
        }
    }
    return median(ratios);
}

// Counts a run of ours even when its baseline lacks the figure, so it may rest on more pairs than
// ratioMedian().
std::optional<double> PairedComparison::oursMedian(Member member) const
{
    std::vector<double> values;
    for (const RunPair &pair : m_pairs) {
        if (const auto value = figure(pair.ours, member)) {
            values.push_back(*value);
        }
    }
    return median(values);
}

void PairedComparison::print() const
{
    std::printf("== %s (%zu pairs, the baseline first in each)\n", m_label.c_str(), m_pairs.size());
    std::printf("%-34s %24s %24s %7s\n",
                "",
                "ours median [range]",
                "baseline median [range]",
                "ratio");
    // Each side is gathered by itself, so the ratio column need not equal the quotient of the two
    // medians beside it.
    for (const FigureRow &row : figureRows()) {
        std::vector<double> ours;
        std::vector<double> baseline;
        for (const RunPair &pair : m_pairs) {
            if (const auto value = figure(pair.ours, row.figure)) {
                ours.push_back(*value);
            }
            if (const auto value = figure(pair.baseline, row.figure)) {
                baseline.push_back(*value);
            }
        }
        std::printf("%-34s %24s %24s %7s\n",
                    row.name,
                    spread(ours).c_str(),
                    spread(baseline).c_str(),
                    number(ratioMedian(row.figure), Decimals::two).c_str());
    }
    for (std::size_t index = 0; index < m_pairs.size(); ++index) {
        const RunPair &pair = m_pairs[index];
        for (const auto &[name, side] :
             {std::pair{"ours", &pair.ours}, std::pair{"baseline", &pair.baseline}}) {
            if (!side->figures) {
                std::printf("pair %zu, %s: not measured: %s\n",
                            index + 1,
                            name,
                            side->missing.c_str());
            } else if (!side->notes.empty()) {
                std::printf("pair %zu, %s: %s\n", index + 1, name, side->notes.c_str());
            }
        }
    }
    // Output to a file or pipe is buffered: the flush shows this table before the next measurement
    // begins.
    std::fflush(stdout);
}

void printSummary(std::span<const PairedComparison> comparisons)
{
    std::printf("== summary: medians of the pair ratios, ours over the baseline's\n");
    std::printf("%-40s %8s %12s %10s %18s\n",
                "",
                "delay",
                "decoded fps",
                "CPU/frame",
                "ours drawn-recv ms");
    // The first three columns are ratios, 0.50 meaning half the baseline's figure; the last is
    // ours alone, in milliseconds.
    for (const PairedComparison &comparison : comparisons) {
        std::printf(
            "%-40s %8s %12s %10s %18s\n",
            comparison.label().c_str(),
            number(comparison.ratioMedian(&Figures::delayMedianMs), Decimals::two).c_str(),
            number(comparison.ratioMedian(&Figures::decodedFps), Decimals::two).c_str(),
            number(comparison.ratioMedian(&Figures::cpuMsPerFrame), Decimals::two).c_str(),
            number(comparison.oursMedian(&Figures::drawToReceiveMedianMs), Decimals::one).c_str());
    }
    std::fflush(stdout);
}
