#pragma once

#include <memory>

#include "CaptureDevices.h"

namespace devices {
class V4l2Sources;
}

// The machine's capture devices: video4linux capture nodes and ALSA capture cards found through
// udev, opened through GStreamer (v4l2src; pulsesrc when a sound server runs, else alsasrc).
class V4l2CaptureDevices final : public CaptureDevices
{
public:
    V4l2CaptureDevices();
    ~V4l2CaptureDevices() override;

    std::vector<CaptureDeviceInfo> videoDevices() override;
    std::optional<CaptureDeviceInfo> device(const std::string &id) override;
    bool requestAccess(MediaKind kind, const std::string &deviceID) override;
    std::vector<VideoFormat> formats(const std::string &deviceID) override;
    std::vector<CaptureDeviceInfo> linkedDevices(const std::string &videoID) override;
    std::vector<CaptureDeviceInfo> soundDevices() override;
    std::unique_ptr<CaptureSession> makeSession() override;

private:
    std::shared_ptr<devices::V4l2Sources> m_sources;
};
