/*
 * Reads video nodes and sound cards from udev into plain records. Both readers pass a visitor to
 * forEachDevice, which owns the udev context, the enumeration and each device handle. A device
 * handle lives only for one visit, so the visitors copy its strings into the record. When udev
 * fails, a warning is logged and the reader returns an empty list.
 */
#include "UdevReader.h"

#include <cstdio>
#include <memory>

#include <libudev.h>

#include "DevicesLog.h"
#include "SysfsUsbParent.h"

namespace {

// These deleters let unique_ptr drop the udev references on every path, early returns included.
struct UdevUnref
{
    void operator()(udev *handle) const { udev_unref(handle); }
};

struct UdevEnumerateUnref
{
    void operator()(udev_enumerate *handle) const { udev_enumerate_unref(handle); }
};

struct UdevDeviceUnref
{
    void operator()(udev_device *handle) const { udev_device_unref(handle); }
};

using UdevPtr = std::unique_ptr<udev, UdevUnref>;
using UdevEnumeratePtr = std::unique_ptr<udev_enumerate, UdevEnumerateUnref>;
using UdevDevicePtr = std::unique_ptr<udev_device, UdevDeviceUnref>;

// udev answers null for a property or attribute that a device lacks, and a std::string must not be
// built from null.
std::string text(const char *value)
{
    return value ? std::string(value) : std::string();
}

std::optional<UsbParent> usbParent(udev_device *device)
{
    const char *syspath = udev_device_get_syspath(device);
    return syspath ? usbParentInSysfs(syspath) : std::nullopt;
}

// Calls `visit` with every device of the subsystem, in udev's order.
template<class Visit>
void forEachDevice(const char *subsystem, Visit visit)
{
    const UdevPtr context(udev_new());
    if (!context) {
        qCWarning(lcDevices, "udev is not available");
        return;
    }
    const UdevEnumeratePtr enumerate(udev_enumerate_new(context.get()));
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), subsystem) < 0
        || udev_enumerate_scan_devices(enumerate.get()) < 0) {
        qCWarning(lcDevices, "udev cannot list the %s devices", subsystem);
        return;
    }
    udev_list_entry *entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get()))
    {
        const UdevDevicePtr device(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        // A device can be unplugged between the scan and this lookup, which then gives null; the
        // others are still visited.
        if (device) {
            visit(device.get());
        }
    }
}

} // namespace

std::vector<VideoNode> readVideoNodes()
{
    std::vector<VideoNode> nodes;
    forEachDevice("video4linux", [&](udev_device *device) {
        const char *devnode = udev_device_get_devnode(device);
        // An entry without a device file has no path to open it by, so it is left out.
        if (!devnode) {
            return;
        }
        nodes.push_back({
            .devnode = devnode,
            .capabilities = text(udev_device_get_property_value(device, "ID_V4L_CAPABILITIES")),
            .product = text(udev_device_get_property_value(device, "ID_V4L_PRODUCT")),
            .cardName = text(udev_device_get_sysattr_value(device, "name")),
            .usb = usbParent(device),
        });
    });
    return nodes;
}

std::vector<SoundCard> readSoundCards()
{
    std::vector<SoundCard> cards;
    forEachDevice("sound", [&](udev_device *device) {
        int card = 0;
        int pcm = 0;
        char direction = 0;
        const char *name = udev_device_get_sysname(device);
        // All three conversions must succeed and the letter must be c, for capture: pcmC1D0c gives
        // card 1 and device 0, while pcmC1D0p (playback) and controlC1 are passed over.
        if (!name || std::sscanf(name, "pcmC%dD%d%c", &card, &pcm, &direction) != 3
            || direction != 'c') {
            return;
        }
        for (const SoundCard &known : cards) {
            if (known.card == card) {
                return; // the card's first capture device stands for it
            }
        }
        udev_device *parent = udev_device_get_parent(device); // the card, owned by the device
        cards.push_back({
            .card = card,
            .device = pcm,
            .cardID = parent ? text(udev_device_get_sysattr_value(parent, "id")) : std::string(),
            .usb = usbParent(device),
        });
    });
    return cards;
}
