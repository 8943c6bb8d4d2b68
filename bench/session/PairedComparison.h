#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Figures.h"

// Both senders measured one after the other on the same setting and load.
struct RunPair
{
    Measured ours;
    Measured baseline;
};

// The runs of one setting under one load, ours and the baseline's alternating. A single run says
// little on a shared machine, so each figure is judged by the median of its pairs' ratios, with
// each side's median and spread beside it.
class PairedComparison
{
public:
    explicit PairedComparison(std::string label);

    void add(RunPair pair);

    const std::string &label() const { return m_label; }

    // The median of ours over the baseline's, over the pairs where both sides have the figure.
    std::optional<double> ratioMedian(std::optional<double> Figures::*figure) const;
    std::optional<double> oursMedian(std::optional<double> Figures::*figure) const;

    // Every figure: each side's median with its range, and the median of the pair ratios; then
    // each run's notes and why a run has no figures.
    void print() const;

private:
    std::string m_label;
    std::vector<RunPair> m_pairs;
};

// One line per comparison with the figures the goals judge.
void printSummary(std::span<const PairedComparison> comparisons);
