#pragma once

#include <optional>
#include <span>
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
    std::optional<double> jitterBufferMs; // the receiver's jitter buffer per emitted frame
    std::optional<double> decodeMs; // the receiver's decoding per decoded frame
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

// One line of the printed tables: a figure and its name.
struct FigureRow
{
    const char *name;
    std::optional<double> Figures::*figure;
};

// Every figure, in the order printed.
std::span<const FigureRow> figureRows();
