#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/PixelBuffer.h"

namespace rtc {

struct VideoFrame
{
    std::shared_ptr<const PixelBuffer> buffer;
    std::int64_t timestampNs = 0; // on the uptime clock (CLOCK_MONOTONIC)
};

// The picture that a video track sends. The adapted format is a bound: the picture is scaled
// down to fit it, keeping its aspect (the bound itself when the aspects agree within a pixel),
// never enlarged, to even sizes. Size and frame rate may change while it runs.
class VideoSource
{
public:
    virtual ~VideoSource() = default;

    virtual void adaptOutputFormat(int width, int height, int framesPerSecond) = 0;
    // From any thread, without copying the pixels. The times reaching the encoder always
    // increase, whichever thread delivers.
    virtual void onFrame(const VideoFrame &frame) = 0;
};

class AudioSource
{
public:
    virtual ~AudioSource() = default;
};

class VideoTrack
{
public:
    virtual ~VideoTrack() = default;

    virtual std::string id() const = 0;
};

class AudioTrack
{
public:
    virtual ~AudioTrack() = default;

    virtual std::string id() const = 0;
};

enum class DegradationPreference {
    balanced,
    maintainFramerate,
    maintainResolution,
};

struct Encoding
{
    std::optional<std::int64_t> maxBitrateBps;
    std::optional<int> maxFramerate;
    std::optional<double> scaleResolutionDownBy; // 1 or more
};

struct RtpParameters
{
    std::vector<Encoding> encodings; // always one
    DegradationPreference degradationPreference = DegradationPreference::balanced;
};

// What the peer connection gives back for an added track: its sending parameters, applied to
// the encoder as they are set and read back as they were written.
class RtpSender
{
public:
    virtual ~RtpSender() = default;

    virtual std::string trackId() const = 0;
    virtual RtpParameters parameters() const = 0;
    // False when the parameters cannot apply (no encoding, or a scale below 1).
    virtual bool setParameters(const RtpParameters &parameters) = 0;
};

} // namespace rtc
