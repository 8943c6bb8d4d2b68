#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "MediaTime.h"
#include "core/PixelBuffer.h"

enum class SampleKind {
    screen,
    audio,
    microphone,
};

// The status codes a frame's information carries.
namespace frameStatus {
constexpr std::int64_t complete = 0; // a new picture
constexpr std::int64_t idle = 1; // nothing changed since the last picture
} // namespace frameStatus

// What a capture stream says about one frame. A status of another kind than a number is
// possible in principle and means nothing to the reader.
struct FrameInfo
{
    std::optional<std::variant<std::int64_t, std::string>> status{};
};

// One sample a capture stream hands to its output queue.
struct CaptureSample
{
    SampleKind kind = SampleKind::screen;
    bool valid = true;
    std::shared_ptr<const PixelBuffer> image{}; // null: the sample carries no picture
    MediaTime displayTime{};
    std::optional<std::vector<FrameInfo>> attachments{}; // empty: the sample has none at all
};
