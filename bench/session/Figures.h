#pragma once

#include <optional>
#include <string>

#include "core/Json.h"

// What one run of a sender measured, as the measuring page and the sender's statistics report
// it. A figure that could not be had is empty.
struct Figures
{
    std::optional<double> delayMedianMs;
    std::optional<double> delayP95Ms;
    std::optional<double> drawToReceiveMedianMs; // capture, encoding and the network
    std::optional<double> receiveToShowMedianMs; // the receiver's buffer and decoding
    std::optional<double> capturedFps;
    std::optional<double> sentFps;
    std::optional<double> decodedFps;
    std::optional<double> shownFps;
    std::optional<double> cpuMsPerFrame;
    std::optional<double> firstFrameMs;
    std::optional<double> framesShown;
    std::optional<double> framesUnread;

    // From the JSON a measuring run prints; missing or null fields stay empty.
    static Figures fromJson(const Json &json);
};

// One side of the comparison: its figures, or why there are none.
struct Measured
{
    std::optional<Figures> figures;
    std::string missing; // why there are no figures
    std::string notes; // the encoder and what limited it, as the sender says
};

// Prints a case's figures side by side: ours, the baseline's and ours over the baseline's.
void printComparison(const std::string &label, const Measured &ours, const Measured &baseline);
