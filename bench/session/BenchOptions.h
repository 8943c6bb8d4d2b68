#pragma once

#include <string>

// The session benchmark's command line:
//   session_bench [seconds measured per run] [only the settings whose name holds this]
//                 [--pairs N] [--busy N]
// --pairs: how many times each side is measured per setting and load, alternating (at least 1,
// default 3); --busy: also measure every setting with N cores kept busy by a CPU hog.
struct BenchOptions
{
    int measureSeconds = 10;
    std::string only;
    int pairs = 3;
    int busyCores = 0; // 0: the idle machine only

    // Throws std::invalid_argument with what is wrong.
    static BenchOptions parse(int argc, char **argv);
};
