#include "SysfsUsbParent.h"

#include <fstream>
#include <string>

namespace {

// The first line of a sysfs attribute, without its line end; empty when it cannot be read.
std::string attribute(const std::filesystem::path &folder, const char *name)
{
    std::ifstream file(folder / name);
    std::string line;
    std::getline(file, line);
    return line;
}

bool isUsbDevice(const std::filesystem::path &folder)
{
    std::ifstream uevent(folder / "uevent");
    std::string line;
    while (std::getline(uevent, line)) {
        if (line == "DEVTYPE=usb_device") {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<UsbParent> usbParentInSysfs(const std::filesystem::path &devicePath)
{
    std::error_code error;
    // Class entries such as /sys/class/video4linux/video0 are links into the device tree.
    std::filesystem::path folder = std::filesystem::canonical(devicePath, error);
    if (error) {
        return std::nullopt;
    }
    while (folder.has_relative_path()) {
        folder = folder.parent_path();
        if (isUsbDevice(folder)) {
            return UsbParent{
                .sysname = folder.filename().string(),
                .idVendor = attribute(folder, "idVendor"),
                .idProduct = attribute(folder, "idProduct"),
                .product = attribute(folder, "product"),
            };
        }
    }
    return std::nullopt;
}
