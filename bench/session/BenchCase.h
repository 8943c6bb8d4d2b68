#pragma once

#include <array>
#include <string>

#include "platform/display/X11DisplayServer.h"

// One setting the session benchmark measures: the extra display in points, the pixels sent per
// point, the frame rate asked for and the codec.
struct BenchCase
{
    int pointsWide = 1280;
    int pointsHigh = 732;
    int scale = 1;
    int fps = 30;
    const char *codec = "VP8";

    int pixelsWide() const { return pointsWide * scale; }

    int pixelsHigh() const { return pointsHigh * scale; }

    // The extra display itself has more pixels than are sent: every point is drawn and captured at
    // the display server's scale, then scaled to the size sent.
    int displayPixelsWide() const { return pointsWide * X11DisplayServer::Options{}.pointScale; }

    int displayPixelsHigh() const { return pointsHigh * X11DisplayServer::Options{}.pointScale; }

    // "1280×732@30 VP8"
    std::string label() const
    {
        return std::to_string(pixelsWide()) + "×" + std::to_string(pixelsHigh()) + "@"
            + std::to_string(fps) + " " + codec;
    }
};

inline constexpr std::array<BenchCase, 6> benchCases{{
    {1280, 732, 1, 30, "VP8"},
    {1280, 732, 1, 60, "VP8"},
    {1280, 732, 2, 30, "VP8"},
    {1280, 732, 1, 30, "H264"},
    {1280, 732, 1, 60, "H264"},
    {1280, 732, 2, 30, "H264"},
}};

// The video bitrate both sides may use: the session's ceiling at its top level.
inline constexpr int benchBitrateBps = 8'000'000;
