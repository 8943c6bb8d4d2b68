#pragma once

#include <memory>
#include <string>

#include "platform/devices/CaptureDevices.h"

// One USB capture device with a sound input, made of GStreamer's test sources and opened through
// the same capture as the machine's devices: a live white picture (videotestsrc) in the formats
// given, JPEG-compressed when every one of them is MJPG, and a live tone (audiotestsrc) in 10 ms
// buffers.
class StandInCaptureDevices final : public CaptureDevices
{
public:
    static constexpr const char *videoID = "0x01230000534d2109";
    static constexpr const char *soundID = "alsa:hw:1,0:0x01230000";
    static constexpr const char *videoName = "Stand-in capture";
    static constexpr const char *soundName = "Stand-in sound";

    explicit StandInCaptureDevices(std::vector<VideoFormat> formats);
    ~StandInCaptureDevices() override;

    // The running source reports an error from a thread of its own, as a device does that
    // fails while it runs; or that it went away.
    void failRunning(const std::string &message);
    void unplug();

    std::vector<CaptureDeviceInfo> videoDevices() override;
    std::optional<CaptureDeviceInfo> device(const std::string &id) override;
    bool requestAccess(MediaKind kind, const std::string &deviceID) override;
    std::vector<VideoFormat> formats(const std::string &deviceID) override;
    std::vector<CaptureDeviceInfo> linkedDevices(const std::string &videoID) override;
    std::vector<CaptureDeviceInfo> soundDevices() override;
    std::unique_ptr<CaptureSession> makeSession() override;

private:
    class Sources;

    std::vector<VideoFormat> m_formats;
    std::shared_ptr<Sources> m_sources;
};
