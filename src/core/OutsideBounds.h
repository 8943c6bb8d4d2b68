#pragma once

#include <cstddef>

// How much of what comes from outside (the car's page, the service, the phone's notes, files) is
// taken in. What is over a bound is dropped before it is copied, written out or logged.
namespace outsideBounds {

// Copying and writing a JSON value recurse once per level of nesting, so a deep value from
// outside could overflow the stack. What this program reads nests a few levels deep; a setting
// too deep for its file is refused when it is set.
inline constexpr int jsonMaxDepth = 16;

// A car message is a few hundred bytes; the largest, "stats", well under 2 KiB.
inline constexpr std::size_t carMessageMaxBytes = 64 * 1024;

// A receiver names a handful of capabilities, and each becomes a log line.
inline constexpr std::size_t capsMaxEntries = 32;

// The largest service replies, an SDP answer or a sealed note of screen names, are a few KiB.
inline constexpr std::size_t serviceReplyMaxBytes = 256 * 1024;

// A text from outside as it appears in a log line, the census line or a failure shown to the
// owner: enough for any name, capability or reason, too little to flood the log.
inline constexpr std::size_t logTextMaxBytes = 256;

} // namespace outsideBounds
