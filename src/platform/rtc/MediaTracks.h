#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/PixelBuffer.h"

namespace rtc {

struct VideoFrame
{
    std::shared_ptr<const PixelBuffer> buffer;
    std::int64_t timestampNs = 0;
};

// The picture that a video track sends, in the adapted format.
class VideoSource
{
public:
    virtual ~VideoSource() = default;

    virtual void adaptOutputFormat(int width, int height, int framesPerSecond) = 0;
    // From any thread; frames must come in the order of their timestamps.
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

// What the peer connection gives back for an added track.
class RtpSender
{
public:
    virtual ~RtpSender() = default;

    virtual std::string trackId() const = 0;
};

} // namespace rtc
