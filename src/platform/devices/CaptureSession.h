#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Bytes.h"
#include "core/Failure.h"
#include "core/PixelBuffer.h"
#include "platform/capture/MediaTime.h"

class SerialQueue;

// A capture device's refusal, in the system's own words.
class DeviceError : public Failure
{
public:
    using Failure::Failure;
};

// One frame rate range of a picture format: the device takes any frame duration from the minimum
// (its fastest rate) to the maximum (its slowest rate).
struct FrameRateRange
{
    double minFrameRate = 0;
    double maxFrameRate = 0;
    MediaTime minFrameDuration{};
    MediaTime maxFrameDuration{};

    friend bool operator==(const FrameRateRange &, const FrameRateRange &) = default;
};

// One picture format a device offers, in the device's own pixel format (a V4L2 four-character
// code), with its frame rate ranges in the device's order.
struct VideoFormat
{
    int wide = 0;
    int high = 0;
    std::uint32_t pixelFormat = 0;
    std::vector<FrameRateRange> ranges{};

    friend bool operator==(const VideoFormat &, const VideoFormat &) = default;
};

// How the samples of a sound buffer are laid out.
struct SoundFormat
{
    static constexpr std::uint32_t linearPCM = 0x6c70636d; // 'lpcm'
    static constexpr std::uint32_t isFloat = 1;
    static constexpr std::uint32_t isBigEndian = 2;
    static constexpr std::uint32_t isNonInterleaved = 32;

    std::uint32_t formatID = linearPCM;
    double sampleRate = 0;
    std::uint32_t channelsPerFrame = 0;
    std::uint32_t bitsPerChannel = 0;
    std::uint32_t formatFlags = 0;
};

struct VideoSample
{
    std::shared_ptr<const PixelBuffer> image{}; // null: the sample carries no picture
    MediaTime presentationTime{};
};

// A sound buffer as the capture hands it on; either part may be missing.
struct SoundSample
{
    std::optional<SoundFormat> format{};
    std::optional<Bytes> data{};
};

// Receives what a capture session produces, each kind on the queue it was added with.
class CaptureOutput
{
public:
    virtual ~CaptureOutput() = default;

    virtual void didOutputVideo(const VideoSample &sample) = 0;
    virtual void didOutputSound(const SoundSample &sample) = 0;
};

// What happens to a running capture by itself. Called on the thread that notices it.
struct CaptureObserver
{
    std::function<void(const std::optional<std::string> &error)> runtimeError;
    std::function<void()> disconnected;
};

// The capture of one video device, and optionally of one sound device, in the order of the steps
// of a start. Made once per source and reused across starts; main thread unless said otherwise.
class CaptureSession
{
public:
    virtual ~CaptureSession() = default;

    // The input of the video device. Throws DeviceError.
    virtual void makeVideoInput(const std::string &deviceID) = 0;
    // Adds the input made last and an NV12 output that hands frames to the queue, discarding
    // late ones. False when the capture refuses either; then nothing was added.
    virtual bool addVideo(SerialQueue &queue, CaptureOutput &output) = 0;
    // Adds the sound device's input and an output of 48 kHz stereo 16-bit interleaved samples
    // that hands buffers to the queue. False when any of it cannot be made or added; then
    // nothing was added.
    virtual bool
    addSound(const std::string &deviceID, SerialQueue &queue, CaptureOutput &output) = 0;
    // Takes the video device for configuration. Throws DeviceError.
    virtual void lockDevice() = 0;
    virtual void setActiveFormat(const VideoFormat &format, MediaTime frameDuration) = 0;
    // Replaces the observer; an empty one stops observing. A call under way may still finish.
    virtual void watch(CaptureObserver observer) = 0;
    // Blocking, on the video queue: returns once the capture runs or could not start.
    virtual void startRunning() = 0;
    virtual bool isRunning() const = 0;
    // Whether the sound added to the capture started with it; false when none was added.
    virtual bool isSoundRunning() const = 0;
    // Blocking, on the video queue: stops the capture, then removes every output and input.
    // Nothing is handed to the queues once it returns.
    virtual void stopAndEmpty() = 0;
};
