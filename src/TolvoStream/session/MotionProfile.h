#pragma once

#include <optional>

// Judges from the frames captured each second whether the picture is moving: two busy seconds in
// a row start the motion, three quiet ones settle it. A plain value, main thread.
struct MotionProfile
{
    // `captured` frames in the last second at `framesPerSecond` configured: true when the picture
    // starts moving, false when it settles, none otherwise.
    std::optional<bool> judge(int captured, int framesPerSecond);

    bool operator==(const MotionProfile &) const = default;

    bool moving = false;
    int busy = 0; // busy seconds in a row
    int quiet = 0; // quiet seconds in a row
};
