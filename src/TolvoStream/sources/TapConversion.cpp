/*
 * Turns float periods into interleaved 16-bit samples by one of three paths: straight through at
 * 48 kHz, through the resampler when one is set, or else by linear interpolation. Each path ends
 * in push, which also gathers the level, and SoundBlocks then cuts the result. The interpolation
 * position and the unfinished block carry over between calls, so periods must arrive in order.
 */
#include "TapConversion.h"

#include <algorithm>
#include <cmath>

void TapConversion::setResampler(std::optional<SoundResampler> resampler)
{
    m_resampler = std::move(resampler);
}

void TapConversion::take(std::span<const float> left,
                         std::span<const float> right,
                         double step,
                         const BlockHandler &onBlock)
{
    std::vector<std::int16_t> samples;
    if (step == 1) {
        samples.reserve(left.size() * 2);
        for (std::size_t i = 0; i < left.size(); ++i) {
            push(left[i], samples);
            push(right[i], samples);
        }
    } else if (m_resampler) {
        const StereoSamples converted = m_resampler->convert(left, right);
        samples.reserve(converted.left.size() * 2);
        for (std::size_t i = 0; i < converted.left.size(); ++i) {
            push(converted.left[i], samples);
            push(converted.right[i], samples);
        }
    } else {
        interpolate(left, right, step, samples);
    }
    // The level already covers samples still waiting in m_pending, while the count moves only once
    // the handler has returned.
    for (const SoundBlock &block : m_pending.add(samples)) {
        onBlock(block);
        ++m_blocks;
    }
}

// Linear, in single precision, from where the last period left off. The last frame of a period
// is held rather than blended with the next period's first.
void TapConversion::interpolate(std::span<const float> left,
                                std::span<const float> right,
                                double step,
                                std::vector<std::int16_t> &into)
{
    const std::size_t frames = left.size();
    const auto end = static_cast<double>(frames);
    double position = m_position;
    // Ends only because `step` is above zero, which the caller must ensure.
    while (position < end) {
        const auto i = static_cast<std::size_t>(position);
        // With two frames and a step of 0.5, the positions 0, 0.5, 1 and 1.5 give the first frame,
        // the mean of both, then the last frame twice.
        const std::size_t j = std::min(frames - 1, i + 1);
        const auto fraction = static_cast<float>(position - static_cast<double>(i));
        push(left[i] + (left[j] - left[i]) * fraction, into);
        push(right[i] + (right[j] - right[i]) * fraction, into);
        position += step;
    }
    // Three frames at step 2 are read at 0 and 2; the position ends at 4 and leaves 1, so the next
    // period starts at its second frame. A leftover beyond a short period yields nothing there and
    // shrinks by its length.
    m_position = position - end;
}

// Both signs are scaled by 32,767, so -1 and anything below give -32767, and -32768 never occurs.
void TapConversion::push(float sample, std::vector<std::int16_t> &into)
{
    // Not a number is silence: anything else would be a click at full scale.
    const float value = std::isnan(sample) ? 0.0f
        : sample >= 1.0f                   ? 32767.0f
                                           : std::max(sample, -1.0f) * 32767.0f;
    into.push_back(static_cast<std::int16_t>(value)); // cut toward zero: 0.5 gives 16383
    m_sumSquares += static_cast<double>(value) * static_cast<double>(value);
    ++m_measured;
}

SoundReading TapConversion::reading()
{
    // The root mean square, cut to a whole number: values of 3000 and 4000 give 3535. With nothing
    // measured it is 0, which avoids dividing by zero.
    const SoundReading result{m_blocks,
                              m_measured == 0 ? 0
                                              : static_cast<std::int32_t>(std::sqrt(
                                                  m_sumSquares / static_cast<double>(m_measured)))};
    m_sumSquares = 0;
    m_measured = 0;
    return result;
}
