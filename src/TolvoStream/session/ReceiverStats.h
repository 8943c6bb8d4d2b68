#pragma once

#include <array>
#include <string_view>

// The keys of the car's "stats" object that the Mac reads. Every one is optional; the object is
// kept whole, and keys besides these have no effect.
namespace receiverStats {

inline constexpr std::string_view fps = "fps";
inline constexpr std::string_view jitterBufferMs = "jitterBufferMs";
inline constexpr std::string_view freezes = "freezes"; // running count
inline constexpr std::string_view dropped = "dropped"; // running count
inline constexpr std::string_view decoded = "decoded"; // running count
inline constexpr std::string_view at = "at"; // the receiver's time of the sample, ms
inline constexpr std::string_view bufferNowMs = "bufferNowMs";
inline constexpr std::string_view w = "w";
inline constexpr std::string_view h = "h";
inline constexpr std::string_view stampMs = "stampMs";
inline constexpr std::string_view delayMs = "delayMs";
inline constexpr std::string_view lost = "lost";
inline constexpr std::string_view bufferTargetMs = "bufferTargetMs";
inline constexpr std::string_view bufferFloorMs = "bufferFloorMs";
inline constexpr std::string_view bufferAsk = "bufferAsk"; // any value
inline constexpr std::string_view decodeMs = "decodeMs";
inline constexpr std::string_view surface = "surface"; // any value
inline constexpr std::string_view paintMs = "paintMs";

inline constexpr std::array all = {fps,
                                   jitterBufferMs,
                                   freezes,
                                   dropped,
                                   decoded,
                                   at,
                                   bufferNowMs,
                                   w,
                                   h,
                                   stampMs,
                                   delayMs,
                                   lost,
                                   bufferTargetMs,
                                   bufferFloorMs,
                                   bufferAsk,
                                   decodeMs,
                                   surface,
                                   paintMs};

} // namespace receiverStats
