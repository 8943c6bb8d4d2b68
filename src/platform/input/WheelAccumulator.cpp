/*
 * Sums points and pays them out in whole clicks: 50 gives one click and keeps 20, then 10 more
 * gives another.
 */
#include "WheelAccumulator.h"

int WheelAccumulator::add(std::int32_t points)
{
    if ((points > 0 && m_pending < 0) || (points < 0 && m_pending > 0)) {
        m_pending = 0;
    }
    m_pending += points;
    const std::int64_t clicks = m_pending / pointsPerClick; // toward zero, for both directions
    m_pending -= clicks * pointsPerClick;
    return static_cast<int>(clicks);
}
