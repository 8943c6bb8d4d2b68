#pragma once

#include <cstdint>
#include <memory>

namespace rtc {

struct AudioTimeStamp
{
    static constexpr std::uint32_t sampleTimeValid = 1;
    static constexpr std::uint32_t hostTimeValid = 2;

    double sampleTime = 0;
    std::uint64_t hostTime = 0;
    std::uint32_t flags = 0;
};

// One buffer of recorded sound: interleaved 16-bit samples.
struct AudioBufferList
{
    int numberOfChannels = 0;
    std::uint32_t dataByteSize = 0;
    const void *data = nullptr;
};

// Where a custom audio device hands its recorded sound. Returns 0 when the block was taken and a
// non-zero status when it was not (nothing is sending, or the sender is stopping). `frameCount`
// is what the device says; the layer goes by the bytes.
class AudioDeviceDelegate
{
public:
    virtual ~AudioDeviceDelegate() = default;

    virtual std::int32_t deliverRecordedData(const AudioTimeStamp &timeStamp,
                                             std::uint32_t frameCount,
                                             const AudioBufferList &buffers) = 0;
};

// A sound device of the program's own that the layer drives instead of audio hardware: the layer
// initialises it with its delegate, starts recording when a connection with an audio track can
// send and stops it when that connection closes, and terminates it with the factory. Nothing is
// ever played out. Calls come from the main thread; the device delivers from any thread.
class AudioDevice
{
public:
    virtual ~AudioDevice() = default;

    virtual double deviceInputSampleRate() const = 0;
    virtual double inputIOBufferDuration() const = 0;
    virtual int inputNumberOfChannels() const = 0;
    virtual double inputLatency() const = 0;
    virtual double deviceOutputSampleRate() const = 0;
    virtual double outputIOBufferDuration() const = 0;
    virtual int outputNumberOfChannels() const = 0;
    virtual double outputLatency() const = 0;

    virtual bool isInitialized() const = 0;
    virtual bool isPlayoutInitialized() const = 0;
    virtual bool isRecordingInitialized() const = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isRecording() const = 0;

    virtual bool initializeWithDelegate(std::shared_ptr<AudioDeviceDelegate> delegate) = 0;
    virtual bool terminateDevice() = 0;
    virtual bool initializePlayout() = 0;
    virtual bool startPlayout() = 0;
    virtual bool stopPlayout() = 0;
    virtual bool initializeRecording() = 0;
    virtual bool startRecording() = 0;
    virtual bool stopRecording() = 0;
};

} // namespace rtc
