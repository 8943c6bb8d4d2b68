#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct _GstAudioResampler;

// Sound as two channels of 32-bit float samples, left and right of equal length.
struct StereoSamples
{
    std::vector<float> left;
    std::vector<float> right;
};

// Converts stereo floating-point sound of one rate to 48,000 Hz. Consecutive calls are one
// continuous stream: the filter's state carries from each call into the next. One thread at a
// time.
class SoundResampler
{
public:
    static constexpr double outputRate = 48000;

    // None when the rate is 0 or less, or no converter can be made for it.
    static std::optional<SoundResampler> make(double rate);

    // Both empty on any failure, and when either input is empty. Takes as many frames as the
    // shorter input has.
    StereoSamples convert(std::span<const float> left, std::span<const float> right);

    // Room for the output of `frames` input frames: all of them at the new rate, and a margin.
    std::size_t outputCapacity(std::size_t frames) const;

private:
    struct Free
    {
        void operator()(_GstAudioResampler *converter) const;
    };

    SoundResampler(double rate, _GstAudioResampler *converter);

    double m_rate; // of the input
    std::unique_ptr<_GstAudioResampler, Free> m_converter;
};
