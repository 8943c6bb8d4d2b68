#pragma once

#include <optional>
#include <string>

#include "DeviceRecords.h"
#include "GstCaptureSession.h"

namespace devices {

// The udev records behind the ids of the listed devices, read afresh on every call.
std::optional<VideoNode> videoNodeWithID(const std::string &id);
std::optional<SoundCard> soundCardWithID(const std::string &id);

// Whether a sound server (PulseAudio, or PipeWire's pulse server) takes recording clients.
bool soundServerRuns();

// The GStreamer source elements of the machine's devices.
class V4l2Sources final : public GstSources
{
public:
    GstElement *makeVideoSource(const std::string &deviceID) override;
    GstElement *makeSoundSource(const std::string &deviceID) override;
    bool isGone(GstElement *videoSource, const std::string &details) override;
};

} // namespace devices
