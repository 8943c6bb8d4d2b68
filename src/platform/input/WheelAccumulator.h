#pragma once

#include <cstdint>

// Turns scroll distances in points into clicks of a wheel, which is all X offers. One click
// stands for `pointsPerClick`: at two pixels per point, the 60 pixels (three lines of text) that
// one wheel click scrolls in Qt, GTK and the browsers. What is left over waits for the next
// scroll in the same direction; turning round drops it.
class WheelAccumulator
{
public:
    static constexpr std::int64_t pointsPerClick = 30;

    // Clicks to post: positive up (or left), negative down (or right).
    int add(std::int32_t points);

private:
    std::int64_t m_pending = 0;
};
