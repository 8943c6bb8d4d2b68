#pragma once

#include <filesystem>
#include <optional>

#include "DeviceRecords.h"

// The whole USB device that a device in sysfs belongs to: the nearest folder above the device's
// real path whose uevent says DEVTYPE=usb_device, as udev finds it. None for a device that is not
// on USB, or when the path cannot be resolved.
std::optional<UsbParent> usbParentInSysfs(const std::filesystem::path &devicePath);
