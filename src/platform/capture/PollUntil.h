#pragma once

#include <chrono>
#include <span>

#include <poll.h>

// Waits until one of the descriptors is ready or the deadline has come; a deadline in the past
// only looks.
void pollUntil(std::span<pollfd> watched, std::chrono::steady_clock::time_point deadline);
