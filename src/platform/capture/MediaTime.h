#pragma once

#include <cstdint>

// A moment on a media clock: value ÷ timescale seconds. A timescale of 0 marks no valid time.
struct MediaTime
{
    std::int64_t value = 0;
    std::int32_t timescale = 0;

    friend bool operator==(const MediaTime &, const MediaTime &) = default;
};
