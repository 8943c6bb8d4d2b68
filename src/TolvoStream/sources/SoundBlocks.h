#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// 10 ms of sound as every sound producer hands it on and the sound device takes it: 480 stereo
// frames of signed 16-bit samples at 48 kHz, interleaved left, right, left, right …
inline constexpr std::size_t soundBlockSamples = 960;
using SoundBlock = std::array<std::int16_t, soundBlockSamples>;

// Cuts incoming samples into sound blocks, keeping at most 200 ms pending; when more arrive, the
// oldest go first. Producers add whole stereo frames, so left and right never swap places.
class SoundBlocks
{
public:
    static constexpr std::size_t maxPending = 19'200;

    std::vector<SoundBlock> add(std::span<const std::int16_t> samples);

    std::size_t pending() const { return m_pending.size(); }

private:
    std::vector<std::int16_t> m_pending;
};
