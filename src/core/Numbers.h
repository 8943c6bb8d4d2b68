#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <string>

// The shortest decimal text that reads back as the same double: 30 → "30", 7.8 → "7.8".
std::string formatNumber(double value);

// A double from outside turned into an integer type without undefined behaviour: the fraction is
// cut toward zero, values beyond the range stick to its ends, NaN gives 0.
template<std::integral Integer>
Integer saturatingCast(double value)
{
    using Limits = std::numeric_limits<Integer>;
    if (std::isnan(value)) {
        return 0;
    }
    // Both limits are powers of two (or one less), so these comparisons are exact.
    if (value >= static_cast<double>(Limits::max())) {
        return Limits::max();
    }
    if (value <= static_cast<double>(Limits::min())) {
        return Limits::min();
    }
    return static_cast<Integer>(std::trunc(value));
}
