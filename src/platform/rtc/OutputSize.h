#pragma once

namespace rtc {

struct PictureSize
{
    int width = 0;
    int height = 0;

    bool operator==(const PictureSize &) const = default;
};

// The size a picture is sent at: fitted into `bound` keeping its aspect and never enlarged (the
// bound itself when the aspects agree within a pixel), divided by `scaleDownBy` (1 or more), and
// rounded down to even sizes of at least 2.
PictureSize fitOutput(PictureSize input, PictureSize bound, double scaleDownBy);

} // namespace rtc
