#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/rtc/StatsReport.h"

// What the session's statistics step takes from one statistics report of its connection.
struct StatsReading
{
    // One outbound video entry; every value 0 or empty where the entry has none.
    struct Video
    {
        bool operator==(const Video &) const = default;

        double bytesSent = 0;
        double framesEncoded = 0;
        int width = 0;
        int height = 0;
        std::string encoder;
        std::string limitedBy;
    };

    // The candidate pair the media goes over.
    struct Pair
    {
        bool operator==(const Pair &) const = default;

        double roundTripMs = 0;
        // "through your iPhone" when the far end is the phone's hotspot gateway, else the
        // candidate types of both ends ("host to relay").
        std::string path;
    };

    bool operator==(const StatsReading &) const = default;

    std::vector<Video> videos; // in the report's order
    std::optional<Pair> pair;
    // Every candidate pair counted by its types and state, and whether the car's checks reached
    // this computer directly; none when the report holds no pair.
    std::optional<std::string> paths;
};

StatsReading readStats(const rtc::StatsReport &report);
