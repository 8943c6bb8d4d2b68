#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

// How a tap hands on its sound: sample rate, layout and sample type of every period.
struct TapFormat
{
    static constexpr std::uint32_t linearPcm = 0x6c70636d; // 'lpcm'
    static constexpr std::uint32_t isFloat = 1;
    static constexpr std::uint32_t isPacked = 8;
    static constexpr std::uint32_t isNonInterleaved = 32;

    double sampleRate = 0;
    std::uint32_t formatId = 0;
    std::uint32_t formatFlags = 0;
    std::uint32_t bytesPerPacket = 0;
    std::uint32_t framesPerPacket = 0;
    std::uint32_t bytesPerFrame = 0;
    std::uint32_t channelsPerFrame = 0;
    std::uint32_t bitsPerChannel = 0;
};

// 0 when an operation was done, otherwise the sound server's own error code.
using TapStatus = std::int32_t;

// What an operation made, or its status when it made nothing.
template<class T>
struct TapMade
{
    TapStatus status = 0;
    std::unique_ptr<T> made{};
};

enum class TapMuting {
    unmuted,
    mutedWhenTapped, // nothing is heard from this computer while the tap exists
};

// One period of sound as read: a single interleaved buffer, or one buffer per channel.
using TapBuffers = std::span<const std::span<const float>>;
// Runs on the tap's own I/O thread: copy what is needed and return, never wait.
using TapPeriodHandler = std::function<void(TapBuffers)>;

// Reads the tap once started. Dropping it stops reading and returns when no period handler runs
// or will run any more.
class TapReader
{
public:
    virtual ~TapReader() = default;

    virtual TapStatus start() = 0;
};

// What a tap is read through. Dropping it destroys it.
class TapDevice
{
public:
    virtual ~TapDevice() = default;

    virtual TapMade<TapReader> listen(TapPeriodHandler onPeriod) = 0;
};

// The mixed sound output of this computer, made audible to us. Dropping it undoes everything its
// making changed (a muted computer sounds again).
class Tap
{
public:
    virtual ~Tap() = default;

    virtual TapStatus readFormat(TapFormat &format) = 0;
    // `name` is what the system shows for the device.
    virtual TapMade<TapDevice> makeDevice(const std::string &name) = 0;
};

// Follows whether a tap could be made here. Dropping it ends the following and returns when no
// answer is being given or will be.
class TapWatch
{
public:
    virtual ~TapWatch() = default;
};

// Hears whether a tap could be made; on whatever thread the watch answers from: hand the answer
// on and return, never wait.
using TapPossibleHandler = std::function<void(bool possible)>;

// The system's taps of its sound output. Called on one thread (the main thread); a failed
// operation leaves nothing of itself behind.
class SoundTap
{
public:
    virtual ~SoundTap() = default;

    // `name` is what the system shows for the tap.
    virtual TapMade<Tap> makeTap(const std::string &name, TapMuting muting) = 0;
    // Asks, without changing anything, whether a tap could be made here, and again whenever the
    // system's outputs change, until the watch is dropped. A backend that must wait for the
    // system answers from a thread of its own, so that the caller never waits.
    virtual std::unique_ptr<TapWatch> watchTapPossible(TapPossibleHandler onAnswer) const = 0;
};
