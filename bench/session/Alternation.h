#pragma once

#include "BenchCase.h"
#include "BenchOptions.h"
#include "PairedComparison.h"

// Measures one setting: the baseline, then ours, as many pairs as the options ask, with
// `busyCores` cores kept busy by a CPU hog throughout (none when 0).
PairedComparison
measureAlternately(const BenchCase &benchCase, const BenchOptions &options, int busyCores);
