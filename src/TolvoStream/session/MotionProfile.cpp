/*
 * Sorts each second's frame count into busy, quiet or neutral and counts runs of the first two, so
 * that a single odd second does not flip the verdict.
 */
#include "MotionProfile.h"

namespace {

enum class Second {
    busy,
    quiet,
    neutral,
};

// Slow rates judge against fixed counts: half of 10 frames is no motion worth the name.
Second classify(int captured, int framesPerSecond)
{
    // At 60 frames per second 30 and more are busy, 20 and fewer quiet, 21 to 29 neutral; at 10
    // the bounds are 8 and 4.
    const bool busy = framesPerSecond >= 16 ? captured >= framesPerSecond / 2 : captured >= 8;
    const bool quiet = framesPerSecond >= 12 ? captured <= framesPerSecond / 3 : captured <= 4;
    if (busy) {
        return Second::busy;
    }
    return quiet ? Second::quiet : Second::neutral;
}

} // namespace

std::optional<bool> MotionProfile::judge(int captured, int framesPerSecond)
{
    switch (classify(captured, framesPerSecond)) {
    case Second::busy:
        ++busy;
        quiet = 0;
        if (busy >= 2 && !moving) {
            moving = true;
            busy = 0;
            return true;
        }
        return std::nullopt;
    case Second::quiet:
        ++quiet;
        busy = 0;
        if (quiet >= 3 && moving) {
            moving = false;
            quiet = 0;
            return false;
        }
        return std::nullopt;
    // A neutral second breaks both runs but leaves the verdict as it stands.
    case Second::neutral:
        busy = 0;
        quiet = 0;
        return std::nullopt;
    }
    return std::nullopt;
}
