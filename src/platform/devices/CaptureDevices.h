#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CaptureSession.h"

// A capture device as the system describes it.
struct CaptureDeviceInfo
{
    // Unique and stable while plugged in. A device on USB has "0x", its 8-hex-digit location,
    // its vendor and its product id (video) or a ":"-separated part "0x" + that location
    // (sound), so that the two halves of one USB device can be matched by id alone.
    std::string id;
    std::string name;
    std::string modelID;
    bool connected = true;
    bool hasVideo = false;
    bool hasSound = false;
};

enum class MediaKind {
    video,
    sound,
};

// The capture devices of the machine. Main thread only.
class CaptureDevices
{
public:
    virtual ~CaptureDevices() = default;

    // The external video capture devices, in the system's order, without opening any.
    virtual std::vector<CaptureDeviceInfo> videoDevices() = 0;
    // The device with this id, video or sound, or none.
    virtual std::optional<CaptureDeviceInfo> device(const std::string &id) = 0;
    // Whether this program may use the device.
    virtual bool requestAccess(MediaKind kind, const std::string &deviceID) = 0;
    // The video device's picture formats in the device's order.
    virtual std::vector<VideoFormat> formats(const std::string &deviceID) = 0;
    // The devices the system itself knows to belong to the video device.
    virtual std::vector<CaptureDeviceInfo> linkedDevices(const std::string &videoID) = 0;
    // The sound inputs: microphones and external devices.
    virtual std::vector<CaptureDeviceInfo> soundDevices() = 0;
    virtual std::unique_ptr<CaptureSession> makeSession() = 0;
};
