/*
 * Turns a deadline into the relative timeout that ppoll() takes, with nothing below zero.
 */
#include "PollUntil.h"

#include <algorithm>

void pollUntil(std::span<pollfd> watched, std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::max(deadline - std::chrono::steady_clock::now(),
                               std::chrono::steady_clock::duration::zero());
    // 1.25 seconds left become 1 second and 250,000,000 nanoseconds, as tv_nsec must stay below
    // one second.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const timespec timeout{
        .tv_sec = static_cast<time_t>(seconds.count()),
        .tv_nsec = static_cast<long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
    ppoll(watched.data(), watched.size(), &timeout, nullptr);
}
