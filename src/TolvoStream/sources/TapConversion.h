#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "SoundBlocks.h"
#include "platform/audio/SoundResampler.h"

// The block count since the start and the level since the last reading, on the 16-bit scale
// (0 to 32767).
struct SoundReading
{
    std::uint64_t blocks = 0;
    std::int32_t level = 0;

    bool operator==(const SoundReading &) const = default;
};

// Turns the periods of a tap into sound blocks: to 48 kHz, to 16 bits, cut into blocks, with a
// running level. Used by one thread at a time (the tap's work queue).
class TapConversion
{
public:
    using BlockHandler = std::function<void(const SoundBlock &)>;

    void setResampler(std::optional<SoundResampler> resampler);
    // One period at the tap's rate, left and right of equal length; `step` is that rate divided
    // by 48,000. Hands on every block that is complete.
    void take(std::span<const float> left,
              std::span<const float> right,
              double step,
              const BlockHandler &onBlock);
    // Starts the level over.
    SoundReading reading();

private:
    void push(float sample, std::vector<std::int16_t> &into);
    void interpolate(std::span<const float> left,
                     std::span<const float> right,
                     double step,
                     std::vector<std::int16_t> &into);

    SoundBlocks m_pending;
    double m_position = 0; // where the interpolation goes on, in frames of the next period
    std::uint64_t m_blocks = 0;
    double m_sumSquares = 0;
    std::uint64_t m_measured = 0;
    std::optional<SoundResampler> m_resampler;
};
