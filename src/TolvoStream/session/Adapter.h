#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/Json.h"

// The adaptation ladder: judges the receiver's own statistics every 5 seconds, steps down when
// two samples in a row look bad, and back up after six good ones. A plain value, main thread.
struct Adapter
{
    struct Rung
    {
        std::string_view name;
        double scaleDown; // given to the sender as its resolution scale-down
        int maxFramesPerSecond;
        double bitrateFraction; // share of the session's megabit limit
    };

    static constexpr std::array<Rung, 5> ladder{{
        {"full quality", 1, 60, 1.0},
        {"full size, lower bitrate", 1, 30, 0.6},
        {"three quarters size", 4.0 / 3.0, 30, 0.5},
        {"half size", 2, 30, 0.35},
        {"half size, 20 frames a second", 2, 20, 0.2},
    }};
    static constexpr int lowestLevel = static_cast<int>(ladder.size()) - 1;
    // A level left because it failed is not tried again before this much time has passed.
    static constexpr std::chrono::seconds failedHold{600};

    struct Change
    {
        int level = 0;
        std::string reason;

        bool operator==(const Change &) const = default;
    };

    struct Count
    {
        double decoded = 0;
        double at = 0;

        bool operator==(const Count &) const = default;
    };

    struct FailedAbove
    {
        int level = 0;
        // On the continuous clock, so that a change of the wall clock cannot hold or skip it.
        std::chrono::nanoseconds at{};

        bool operator==(const FailedAbove &) const = default;
    };

    Adapter() = default;
    // At `level`, clamped to the ladder.
    explicit Adapter(int level);

    // Judges one 5-second sample: the frames a second sent in it, the receiver's latest
    // statistics and the round trip. `now` is the continuous clock (Clock::continuousNow).
    std::optional<Change>
    judge(int sentFps, const Json &receiver, double roundTripMs, std::chrono::nanoseconds now);

    bool operator==(const Adapter &) const = default;

    int level = 0;
    int bad = 0; // bad samples in a row
    int good = 0; // good samples since the last bad one or the last step
    std::optional<double> lastFreezes;
    std::optional<double> lastDropped;
    std::optional<double> baselineBuffer; // the first jitter buffer above 0 the receiver reported
    std::optional<Count> lastCount;
    std::optional<FailedAbove> failedAbove;
};
