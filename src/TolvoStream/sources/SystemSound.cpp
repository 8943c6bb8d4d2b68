/*
 * Builds a chain of tap, device and reader, and moves each period from the tap's I/O thread to a
 * serial work queue. The I/O callback only splits a period into left and right and posts it.
 * Resampling, cutting and the block handler run on the queue, as does reading, so the conversion's
 * state needs no lock of its own.
 */
#include "SystemSound.h"

#include "SoundTexts.h"
#include "core/Numbers.h"
#include "core/Placeholders.h"

namespace {

// A rate below this makes no sound anyone reads; interpolating at it would never end a period.
constexpr double lowestRate = 1;

bool usable(const TapFormat &format)
{
    // A rate that is not a number fails this comparison too, so the step worked out in start is
    // always above zero. split reads the buffers as 32-bit floats, hence the other two conditions.
    return format.sampleRate >= lowestRate && (format.formatFlags & TapFormat::isFloat) != 0
        && format.bitsPerChannel == 32;
}

// A rate as written in the format failure, always with a fractional part: "48000.0".
std::string rateText(double rate)
{
    std::string text = formatNumber(rate);
    if (text.find_first_not_of("-0123456789") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// On the tap's I/O thread: the period in two channels of equal length, or nothing.
StereoSamples split(TapBuffers buffers, bool interleaved, std::uint32_t channels)
{
    // An empty result tells the callback in start to drop the period.
    if (buffers.empty() || buffers[0].empty()) {
        return {};
    }
    const std::span<const float> first = buffers[0];
    if (interleaved) {
        // Whole frames only: 7 values in 2 channels give 3 frames and the last value is left out.
        // start makes sure that `channels` is never 0.
        const std::size_t frames = first.size() / channels;
        // A single channel serves both sides; of more than two, the first two are used.
        const std::size_t rightOffset = channels > 1 ? 1 : 0;
        StereoSamples period{std::vector<float>(frames), std::vector<float>(frames)};
        for (std::size_t i = 0; i < frames; ++i) {
            period.left[i] = first[i * channels];
            period.right[i] = first[i * channels + rightOffset];
        }
        return period;
    }
    StereoSamples period{std::vector<float>(first.begin(), first.end()), {}};
    // A second buffer of another length is passed over for a copy of the first, because the
    // conversion indexes both sides by the length of the left.
    if (buffers.size() > 1 && buffers[1].size() == first.size()) {
        period.right.assign(buffers[1].begin(), buffers[1].end());
    } else {
        period.right = period.left;
    }
    return period;
}

} // namespace

SystemSound::SystemSound(SoundTap &system)
    : m_system(system)
{}

SystemSound::~SystemSound()
{
    stop();
}

void SystemSound::start(TapMuting muting, BlockHandler onBlock)
{
    stop();

    TapMade<Tap> tap = m_system.makeTap(std::string(soundTexts::tapName), muting);
    // Stored before the status is checked, so that the stop inside fail also releases a tap that
    // came with an error. The device and the reader follow the same pattern.
    m_tap = std::move(tap.made);
    if (tap.status != 0 || !m_tap) {
        fail(soundTexts::tapNotMade, tap.status);
    }

    const TapStatus formatStatus = m_tap->readFormat(m_format);
    if (formatStatus != 0 || !usable(m_format)) {
        // stop leaves m_format alone, so the failure text can still give the rate and bits just
        // read.
        stop();
        throw Failure(fillIn(soundTexts::unreadableFormat,
                             {{"status", std::to_string(formatStatus)},
                              {"rate", rateText(m_format.sampleRate)},
                              {"bits", std::to_string(m_format.bitsPerChannel)}}));
    }

    TapMade<TapDevice> device = m_tap->makeDevice(std::string(soundTexts::deviceName));
    m_device = std::move(device.made);
    if (device.status != 0 || !m_device) {
        fail(soundTexts::deviceNotMade, device.status);
    }

    const std::uint32_t channels = m_format.channelsPerFrame != 0 ? m_format.channelsPerFrame : 1;
    // Input frames for each output frame: 44,100 Hz gives 0.91875, 96,000 Hz gives 2.
    const double step = m_format.sampleRate / SoundResampler::outputRate;
    const bool interleaved = (m_format.formatFlags & TapFormat::isNonInterleaved) == 0;
    // At exactly 48,000 Hz no resampler is used. Otherwise postSync waits, so the resampler is in
    // place before the new reader can post its first period.
    if (step != 1) {
        // Periods of an earlier start may still be on their way through the queue.
        m_work.postSync([this, rate = m_format.sampleRate] {
            m_conversion->setResampler(SoundResampler::make(rate));
        });
    }

    // The queue is captured by reference, so the reader must be gone before it; the destructor's
    // stop sees to that. The handler is shared, so a work item copies only a pointer and keeps the
    // handler alive even after stop.
    TapMade<TapReader> proc = m_device->listen(
        [conversion = std::weak_ptr(m_conversion),
         &work = m_work,
         interleaved,
         channels,
         step,
         onBlock = std::make_shared<const BlockHandler>(std::move(onBlock))](TapBuffers buffers) {
            StereoSamples period = split(buffers, interleaved, channels);
            if (period.left.empty() || conversion.expired()) {
                return;
            }
            work.post([conversion, period = std::move(period), step, onBlock] {
                if (const auto alive = conversion.lock()) {
                    alive->take(period.left, period.right, step, *onBlock);
                }
            });
        });
    m_proc = std::move(proc.made);
    if (proc.status != 0 || !m_proc) {
        fail(soundTexts::cannotListen, proc.status);
    }

    const TapStatus started = m_proc->start();
    if (started != 0) {
        fail(soundTexts::wouldNotStart, started);
    }
}

void SystemSound::fail(std::string_view text, TapStatus status)
{
    stop();
    throw Failure(fillIn(text, {{"status", std::to_string(status)}}));
}

void SystemSound::stop()
{
    // The reverse of the order of making: the device made the reader, and the tap made the device.
    m_proc.reset();
    m_device.reset();
    m_tap.reset();
}

std::string SystemSound::describedFormat() const
{
    // stop keeps the format, so afterwards this still describes the last tap.
    return fillIn(soundTexts::format,
                  {{"rate", std::to_string(saturatingCast<std::int64_t>(m_format.sampleRate))},
                   {"channels", std::to_string(m_format.channelsPerFrame)}});
}

SoundReading SystemSound::reading()
{
    SoundReading result;
    // Queued behind the periods already posted, so those count in the reading.
    m_work.postSync([this, &result] { result = m_conversion->reading(); });
    return result;
}
