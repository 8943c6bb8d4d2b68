/*
 * Checks how the id of a video node or sound card takes in its USB place. SysfsTree lays out
 * device folders and class links in a temporary folder, and idOf follows one class entry through
 * usbParentInSysfs into soundDeviceInfo or videoDeviceInfo. The table compares whole ids, and the
 * last test looks at the parent's own fields. Lookups need the tree alive, because its folder is
 * deleted with it.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/devices/DeviceRecords.h"
#include "platform/devices/SysfsUsbParent.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;
namespace fs = std::filesystem;

constexpr const char *hostController = "devices/pci0000:00/0000:00:14.0/usb1";
constexpr const char *grabberDevice = "devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2.3";
constexpr const char *webcam = "devices/pci0000:00/0000:00:14.0/usb1/1-4";

// A machine's sysfs in small: a grabber (video and sound) behind a hub on bus 1, a webcam on a
// port of the bus's root hub, a built-in sound card and a capture card on PCI. The class entries
// link into the device tree as the kernel's do.
class SysfsTree
{
public:
    SysfsTree()
    {
        usbDevice(hostController, "1d6b", "0002", "xHCI Host Controller");
        usbDevice("devices/pci0000:00/0000:00:14.0/usb1/1-2", "05e3", "0610", "USB2.1 Hub");
        usbDevice(grabberDevice, "534d", "2109", "USB3.0 Capture");
        // This folder lies between video0 and 1-2.3 and has a DEVTYPE as well, so a lookup content
        // with the first DEVTYPE it meets would answer with the interface.
        file(std::string(grabberDevice) + "/1-2.3:1.0/uevent", "DEVTYPE=usb_interface\n");
        classEntry("video4linux/video0", std::string(grabberDevice) + "/1-2.3:1.0/video4linux/video0");
        classEntry("video4linux/video1", std::string(grabberDevice) + "/1-2.3:1.0/video4linux/video1");
        classEntry("sound/pcmC1D0c", std::string(grabberDevice) + "/1-2.3:1.2/sound/card1/pcmC1D0c");
        usbDevice(webcam, "046d", "082d", "HD Pro Webcam C920");
        classEntry("video4linux/video2", std::string(webcam) + "/1-4:1.0/video4linux/video2");
        classEntry("sound/pcmC0D0c", "devices/pci0000:00/0000:00:1f.3/sound/card0/pcmC0D0c");
        classEntry("video4linux/video4", "devices/pci0000:00/0000:03:00.0/video4linux/video4");
    }

    // The argument must not begin with a slash: joining an absolute path drops the root, and the
    // fixture would then write outside its temporary folder.
    fs::path path(const std::string &relative) const { return root() / relative; }

private:
    fs::path root() const { return m_dir.path().toStdString(); }

    void file(const std::string &relative, const std::string &text) const
    {
        fs::create_directories(path(relative).parent_path());
        std::ofstream(path(relative)) << text;
    }

    void usbDevice(const std::string &folder,
                   const char *vendor,
                   const char *product,
                   const char *name) const
    {
        file(folder + "/uevent", "MAJOR=189\nDEVTYPE=usb_device\nDRIVER=usb\n");
        // Attribute files end in a newline, yet the tests expect "534d" without one, so the reader
        // has to strip it.
        file(folder + "/idVendor", std::string(vendor) + "\n");
        file(folder + "/idProduct", std::string(product) + "\n");
        file(folder + "/product", std::string(name) + "\n");
    }

    void classEntry(const std::string &entry, const std::string &device) const
    {
        // Writing this file also creates the device folder, which must exist before the link to
        // it. It names no DEVTYPE, so the node itself cannot pass for a USB device.
        file(device + "/uevent", "MAJOR=81\n");
        fs::create_directories(path("class/" + entry).parent_path());
        // A relative link is resolved from the folder that holds it, so the target is counted from
        // class/video4linux and not from the entry: it begins with ../../devices.
        fs::create_directory_symlink(
            fs::relative(path(device), path("class/" + entry).parent_path()),
            path("class/" + entry));
    }

    QTemporaryDir m_dir;
};

struct SysfsCase
{
    const char *name;
    const char *classEntry;
    std::string id;
};

class IdFromSysfs : public testing::TestWithParam<SysfsCase>
{};

// The id that the node or sound card of a class entry gets.
std::string idOf(const SysfsTree &tree, const std::string &entry)
{
    const fs::path path = tree.path("class/" + entry);
    const std::optional<UsbParent> usb = usbParentInSysfs(path);
    int card = 0;
    int device = 0;
    // Both numbers must be read for a sound entry: "pcmC1D0c" gives card 1 and device 0, while
    // "video0" fails at its first letter and goes on as a video node.
    if (std::sscanf(path.filename().c_str(), "pcmC%dD%dc", &card, &device) == 2) {
        return soundDeviceInfo({card, device, "", usb}).id;
    }
    return videoDeviceInfo({"/dev/" + path.filename().string(), ":capture:", "", "", usb})->id;
}

TEST_P(IdFromSysfs, CarriesTheUsbPlaceOfTheDevice)
{
    const SysfsTree tree;
    EXPECT_EQ(idOf(tree, GetParam().classEntry), GetParam().id);
}

// The USB place is the bus in two hex digits, then one digit for each port, filled up with zeros:
// 1-2.3 gives 0x01230000 and 1-4 gives 0x01400000. Video ids add vendor and product, so both nodes
// of the grabber share one id; sound ids append the place to the ALSA name. Without a USB parent
// the ALSA name or the /dev path stands alone.
INSTANTIATE_TEST_SUITE_P(
    Entries,
    IdFromSysfs,
    testing::Values(SysfsCase{"GrabberBehindAHub", "video4linux/video0", "0x01230000534d2109"},
                    SysfsCase{"GrabbersOtherNode", "video4linux/video1", "0x01230000534d2109"},
                    SysfsCase{"GrabbersSound", "sound/pcmC1D0c", "alsa:hw:1,0:0x01230000"},
                    SysfsCase{"WebcamOnTheRootHub", "video4linux/video2", "0x01400000046d082d"},
                    SysfsCase{"BuiltInSound", "sound/pcmC0D0c", "alsa:hw:0,0"},
                    SysfsCase{"CaptureCardOnPci", "video4linux/video4", "/dev/video4"}),
    CaseName());

TEST(UsbParentInSysfs, ReadsTheNearestWholeUsbDevice)
{
    const SysfsTree tree;
    const std::optional<UsbParent> parent = usbParentInSysfs(tree.path("class/video4linux/video0"));
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->sysname, "1-2.3") << "not the interface, the hub or the root hub";
    EXPECT_EQ(parent->idVendor, "534d");
    EXPECT_EQ(parent->idProduct, "2109");
    EXPECT_EQ(parent->product, "USB3.0 Capture");
    EXPECT_EQ(usbParentInSysfs(tree.path("class/video4linux/video9")), std::nullopt)
        << "a node that went away";
}

} // namespace
