#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "CaptureDevices.h"

// What udev tells of the USB device that a node belongs to.
struct UsbParent
{
    std::string sysname; // "<bus>-<port>.<port>…", the last part of its sysfs path
    std::string idVendor; // 4 hex digits
    std::string idProduct;
    std::string product; // the device's own name, may be empty
};

// A video4linux node.
struct VideoNode
{
    std::string devnode; // "/dev/video0"
    std::string capabilities; // ID_V4L_CAPABILITIES, ":capture:" for a picture source
    std::string product; // ID_V4L_PRODUCT, may be empty
    std::string cardName; // the driver's name of the card, may be empty
    std::optional<UsbParent> usb{};
};

// An ALSA card with a capture device.
struct SoundCard
{
    int card = 0;
    int device = 0; // the capture PCM device on the card
    std::string cardID; // the card's short id, may be empty
    std::optional<UsbParent> usb{};
};

// Where a USB device sits: the bus in the top 8 bits, then the port chain, one hex digit per
// port. None when the name is not of a USB device or the chain does not fit.
std::optional<std::uint32_t> usbLocation(std::string_view usbSysname);

// None for a node that is no video capture node (a metadata node, an output, a codec).
std::optional<CaptureDeviceInfo> videoDeviceInfo(const VideoNode &node);
CaptureDeviceInfo soundDeviceInfo(const SoundCard &card);
