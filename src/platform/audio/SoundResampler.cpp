/*
 * Turns stereo float sound of a fixed input rate into 48,000 Hz with GStreamer's resampler. make()
 * checks the rate and builds the converter; convert() then feeds it block after block, and the
 * filter history held in the converter joins the blocks into one stream. For that reason a
 * resampler serves a single sound, and its blocks must come in order.
 */
#include "SoundResampler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include <gst/audio/audio.h>

#include "platform/glib/GstHandles.h"

namespace {

constexpr std::size_t outputMargin = 64;
constexpr int channels = 2;

} // namespace

// Defined here so that the header needs only a declaration of the converter type.
void SoundResampler::Free::operator()(_GstAudioResampler *converter) const
{
    gst_audio_resampler_free(converter);
}

SoundResampler::SoundResampler(double rate, _GstAudioResampler *converter)
    : m_rate(rate)
    , m_converter(converter)
{}

std::optional<SoundResampler> SoundResampler::make(double rate)
{
    // The converter takes whole rates; a fraction of a hertz is far below what anyone hears.
    if (!(rate > 0) || rate > std::numeric_limits<gint>::max()) {
        // The negated comparison also turns away NaN, which is not greater than anything.
        return std::nullopt;
    }
    const auto inputRate = static_cast<gint>(std::lround(rate));
    // Rounding can still give 0: a rate of 0.4 passes the first check and ends here.
    if (inputRate < 1) {
        return std::nullopt;
    }
    static std::once_flag initialised;
    std::call_once(initialised, [] { gst_init(nullptr, nullptr); });

    constexpr auto method = GST_AUDIO_RESAMPLER_METHOD_KAISER;
    const glib::GstStructurePtr options(gst_structure_new_empty("options"));
    gst_audio_resampler_options_set_quality(method,
                                            GST_AUDIO_RESAMPLER_QUALITY_DEFAULT,
                                            inputRate,
                                            static_cast<gint>(outputRate),
                                            options.get());
    // One pointer per channel on both sides, as convert() passes them.
    const auto flags = static_cast<GstAudioResamplerFlags>(
        GST_AUDIO_RESAMPLER_FLAG_NON_INTERLEAVED_IN | GST_AUDIO_RESAMPLER_FLAG_NON_INTERLEAVED_OUT);
    GstAudioResampler *converter = gst_audio_resampler_new(method,
                                                           flags,
                                                           GST_AUDIO_FORMAT_F32,
                                                           channels,
                                                           inputRate,
                                                           static_cast<gint>(outputRate),
                                                           options.get());
    if (!converter) {
        return std::nullopt;
    }
    return SoundResampler(rate, converter);
}

// 480 frames at 44,100 Hz become 522.4, cut to 522, and with the margin 586.
std::size_t SoundResampler::outputCapacity(std::size_t frames) const
{
    return static_cast<std::size_t>(static_cast<double>(frames) * outputRate / m_rate)
        + outputMargin;
}

StereoSamples SoundResampler::convert(std::span<const float> left, std::span<const float> right)
{
    const std::size_t frames = std::min(left.size(), right.size());
    if (frames == 0) {
        return {};
    }
    // What the filter can give now; the rest of the input stays in its history for the next call.
    const std::size_t produced = gst_audio_resampler_get_out_frames(m_converter.get(), frames);
    // Checked before anything is allocated or fed in, so a refused block leaves the filter as it
    // was.
    if (produced > outputCapacity(frames)) {
        return {};
    }
    StereoSamples output{std::vector<float>(produced), std::vector<float>(produced)};
    // The converter only reads its input, though its signature does not say so.
    gpointer input[channels] = {const_cast<float *>(left.data()),
                                const_cast<float *>(right.data())};
    gpointer into[channels] = {output.left.data(), output.right.data()};
    // Must use the same frame counts as the size query above, since the output buffers hold
    // exactly that many samples.
    gst_audio_resampler_resample(m_converter.get(), input, frames, into, produced);
    return output;
}
