/*
 * Computes one block of sound in the constructor and delivers that same block on each timer tick,
 * from startRecording until stopRecording or terminateDevice. Each tick raises either `accepted`
 * or `refused`, so a test can tell whether sound got through. The ticks need a running Qt event
 * loop. The playout calls report success and do nothing.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include <QTimer>

#include "platform/rtc/AudioDevice.h"

// A sound device for tests: it records the layer's calls and, while recording, hands the layer
// 10 ms blocks of a sine (48 kHz stereo 16-bit, 960 values = 480 frames = 1,920 bytes), the way
// the program's own device does.
class TestSoundDevice final : public rtc::AudioDevice
{
public:
    // The amplitude is a share of full scale. Up to 1.0 the values fit into 16 bits; beyond that
    // the conversion would go out of range.
    explicit TestSoundDevice(double amplitude)
        : m_block(960)
    {
        // 480 frames at 48 kHz last 10 ms, in which 400 Hz makes four whole turns of 120 frames
        // each.
        for (std::size_t frame = 0; frame < 480; ++frame) {
            // 400 Hz fits a 10 ms block exactly, so the blocks join without a click.
            const double value = amplitude
                * std::sin(2 * std::numbers::pi * 400.0 * static_cast<double>(frame) / 48000.0);
            // Left and right lie side by side and carry the same value. With an amplitude of 0.5
            // the peak at frame 30 is 16383.5, stored as 16383 at positions 60 and 61.
            m_block[2 * frame] = m_block[2 * frame + 1] = static_cast<std::int16_t>(value * 32767);
        }
        QObject::connect(&m_clock, &QTimer::timeout, [this] { supply(); });
        m_clock.setTimerType(Qt::PreciseTimer);
    }

    double deviceInputSampleRate() const override { return 48000; }

    double inputIOBufferDuration() const override { return 0.01; }

    int inputNumberOfChannels() const override { return 2; }

    double inputLatency() const override { return 0; }

    double deviceOutputSampleRate() const override { return 48000; }

    double outputIOBufferDuration() const override { return 0.01; }

    int outputNumberOfChannels() const override { return 1; }

    double outputLatency() const override { return 0; }

    bool isInitialized() const override { return m_delegate != nullptr; }

    bool isPlayoutInitialized() const override { return false; }

    bool isRecordingInitialized() const override { return m_recordingInitialized; }

    bool isPlaying() const override { return false; }

    // Taken from the timer itself, so it cannot disagree with whether blocks are being sent.
    bool isRecording() const override { return m_clock.isActive(); }

    bool initializeWithDelegate(std::shared_ptr<rtc::AudioDeviceDelegate> delegate) override
    {
        calls.push_back("initialize");
        m_delegate = std::move(delegate);
        return true;
    }

    bool terminateDevice() override
    {
        calls.push_back("terminate");
        m_clock.stop();
        m_delegate.reset();
        return true;
    }

    bool initializePlayout() override { return true; }

    bool startPlayout() override { return true; }

    bool stopPlayout() override { return true; }

    bool initializeRecording() override
    {
        m_recordingInitialized = true;
        return true;
    }

    bool startRecording() override
    {
        calls.push_back("startRecording");
        m_clock.start(10);
        return true;
    }

    bool stopRecording() override
    {
        calls.push_back("stopRecording");
        m_clock.stop();
        // Recording counts as uninitialised again after a stop, until the next
        // initializeRecording.
        m_recordingInitialized = false;
        return true;
    }

    // Holds initialize, terminate, startRecording and stopRecording in the order they came. The
    // playout calls and initializeRecording leave no entry, so an expected list must not contain
    // them.
    std::vector<std::string> calls;
    int accepted = 0;
    int refused = 0;

private:
    void supply()
    {
        // The byte size is 960 values of two bytes each. The count handed to the delegate is also
        // in values, over both channels, whereas the sample time below moves on by 480 because it
        // counts frames.
        const rtc::AudioBufferList buffers{2,
                                           static_cast<std::uint32_t>(m_block.size() * 2),
                                           m_block.data()};
        const rtc::AudioTimeStamp stamp{m_sampleTime, 0, rtc::AudioTimeStamp::sampleTimeValid};
        // Time moves on even when the block is refused. A result of 0 from the delegate counts as
        // accepted; any other result, or having no delegate, counts as refused.
        m_sampleTime += 480;
        (m_delegate && m_delegate->deliverRecordedData(stamp, 960, buffers) == 0 ? accepted
                                                                                 : refused)++;
    }

    std::vector<std::int16_t> m_block;
    std::shared_ptr<rtc::AudioDeviceDelegate> m_delegate;
    QTimer m_clock;
    double m_sampleTime = 0;
    bool m_recordingInitialized = false;
};
