/*
 * Passes supplied blocks to the registered delegate as recorded sound and keeps the states that
 * the layer switches and asks for. One mutex stands between the producer's supply and the layer's
 * calls. Delivery needs both a delegate from initializeWithDelegate and a startRecording;
 * stopRecording or terminateDevice ends it.
 */
#include "SoundDevice.h"

#include "core/Clock.h"

SoundDevice::SoundDevice(const Clock &clock)
    : m_clock(clock)
{}

void SoundDevice::supply(const SoundBlock &block)
{
    static_assert(soundBlockSamples % 2 == 0 && soundBlockSamples * 2 <= UINT32_MAX);
    constexpr auto frameCount = static_cast<std::uint32_t>(soundBlockSamples);

    std::shared_ptr<rtc::AudioDeviceDelegate> deliver;
    double sampleTime = 0;
    {
        std::lock_guard lock(m_lock);
        if (m_recording) {
            deliver = m_delegate;
        }
        sampleTime = m_sampleTime;
        // Advanced even when nothing is delivered, so dropped blocks leave a gap: if those at 0,
        // 480 and 960 are dropped, the first one delivered carries 1440.
        m_sampleTime += static_cast<double>(soundBlockSamples / 2);
    }
    if (!deliver) {
        return;
    }
    // 1920 bytes: 960 values of two bytes each, both channels together.
    const rtc::AudioBufferList buffers{2, frameCount * 2, block.data()};
    const rtc::AudioTimeStamp stamp{sampleTime,
                                    m_clock.hostTimeNs(),
                                    rtc::AudioTimeStamp::sampleTimeValid
                                        | rtc::AudioTimeStamp::hostTimeValid};
    // The layer counts a block by its frame count in 16-bit values, and goes by the bytes.
    if (deliver->deliverRecordedData(stamp, frameCount, buffers) != 0) {
        // The lock is not held during the call above, so a delegate may call back into isRecording
        // or stopRecording without a deadlock.
        std::lock_guard lock(m_lock);
        ++m_refusedCount;
    }
}

SoundDevice::Report SoundDevice::report() const
{
    std::lock_guard lock(m_lock);
    return {m_recording, m_refusedCount};
}

std::int64_t SoundDevice::refusedCount() const
{
    std::lock_guard lock(m_lock);
    return m_refusedCount;
}

bool SoundDevice::isPlaying() const
{
    std::lock_guard lock(m_lock);
    return m_playing;
}

bool SoundDevice::isRecording() const
{
    std::lock_guard lock(m_lock);
    return m_recording;
}

bool SoundDevice::initializeWithDelegate(std::shared_ptr<rtc::AudioDeviceDelegate> delegate)
{
    {
        std::lock_guard lock(m_lock);
        // The recording state stays as it is: if recording is on, the next block goes to the new
        // delegate.
        std::swap(m_delegate, delegate);
        m_isInitialized = true;
    }
    return true; // a delegate replaced goes here, outside the lock
}

bool SoundDevice::terminateDevice()
{
    std::shared_ptr<rtc::AudioDeviceDelegate> dropped;
    {
        std::lock_guard lock(m_lock);
        // A new delegate alone does not resume delivery after this; startRecording must be called
        // again.
        m_recording = false;
        m_playing = false;
        dropped = std::move(m_delegate);
        m_isInitialized = false;
    }
    return true; // `dropped` goes here, outside the lock: a delegate may take locks of its own
}

bool SoundDevice::initializePlayout()
{
    m_isPlayoutInitialized = true;
    return true;
}

bool SoundDevice::startPlayout()
{
    std::lock_guard lock(m_lock);
    m_playing = true;
    return true;
}

bool SoundDevice::stopPlayout()
{
    {
        std::lock_guard lock(m_lock);
        m_playing = false;
    }
    m_isPlayoutInitialized = false;
    return true;
}

bool SoundDevice::initializeRecording()
{
    m_isRecordingInitialized = true;
    return true;
}

bool SoundDevice::startRecording()
{
    std::lock_guard lock(m_lock);
    m_recording = true;
    return true;
}

bool SoundDevice::stopRecording()
{
    {
        std::lock_guard lock(m_lock);
        m_recording = false;
    }
    // Atomic, so it needs no lock; a reader may briefly see recording stopped but still
    // initialized.
    m_isRecordingInitialized = false;
    return true;
}
