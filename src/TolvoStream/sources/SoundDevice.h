#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "SoundBlocks.h"
#include "platform/rtc/AudioDevice.h"

class Clock;

// The program's own sound device for WebRTC: it never touches audio hardware. The layer drives it
// through rtc::AudioDevice; the program supplies sound blocks, which go to the layer as recorded
// sound while it records. Nothing is ever played out.
class SoundDevice final : public rtc::AudioDevice
{
public:
    // The clock gives the host time of each block and must outlive the device.
    explicit SoundDevice(const Clock &clock);

    // Hands one block to the layer while recording, outside the lock; a block supplied at any
    // other time is dropped. Either way the sample time moves on by the block's 480 frames.
    // Called from one producer's queue at a time.
    void supply(const SoundBlock &block);

    struct Report
    {
        bool recording = false;
        std::int64_t refusedCount = 0; // blocks that the layer did not take
    };

    // Both figures as one reading, for the session's sound report.
    Report report() const;
    std::int64_t refusedCount() const;

    double deviceInputSampleRate() const override { return sampleRate; }

    double inputIOBufferDuration() const override { return bufferDuration; }

    int inputNumberOfChannels() const override { return 2; }

    double inputLatency() const override { return 0; }

    double deviceOutputSampleRate() const override { return sampleRate; }

    double outputIOBufferDuration() const override { return bufferDuration; }

    int outputNumberOfChannels() const override { return 1; }

    double outputLatency() const override { return 0; }

    bool isInitialized() const override { return m_isInitialized; }

    bool isPlayoutInitialized() const override { return m_isPlayoutInitialized; }

    bool isRecordingInitialized() const override { return m_isRecordingInitialized; }

    bool isPlaying() const override;
    bool isRecording() const override;

    bool initializeWithDelegate(std::shared_ptr<rtc::AudioDeviceDelegate> delegate) override;
    // Never waits for a delivery under way: that one keeps the delegate alive until it returns.
    bool terminateDevice() override;
    bool initializePlayout() override;
    bool startPlayout() override;
    bool stopPlayout() override;
    bool initializeRecording() override;
    bool startRecording() override;
    bool stopRecording() override;

private:
    static constexpr double sampleRate = 48000;
    static constexpr double bufferDuration = 0.01;

    const Clock &m_clock;

    mutable std::mutex m_lock; // guards the fields up to the flags
    // The delegate is also the delivery callback; a delivery holds its own reference.
    std::shared_ptr<rtc::AudioDeviceDelegate> m_delegate;
    bool m_recording = false;
    bool m_playing = false;
    double m_sampleTime = 0; // of the next block; never reset
    std::int64_t m_refusedCount = 0;

    // Written by the layer's own calls, some of them after the lock is let go.
    std::atomic<bool> m_isInitialized = false;
    std::atomic<bool> m_isPlayoutInitialized = false;
    std::atomic<bool> m_isRecordingInitialized = false;
};
