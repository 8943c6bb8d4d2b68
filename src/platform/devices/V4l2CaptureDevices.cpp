/*
 * Answers queries about cameras and microphones from udev records read anew for each call, so
 * nothing here goes stale when a device is plugged in or removed. Ids are resolved to records by
 * the lookups in the devices namespace, and the records are then described as CaptureDeviceInfo.
 * The only state kept is the source factory, which all sessions made here share.
 */
#include "V4l2CaptureDevices.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "UdevReader.h"
#include "V4l2Formats.h"
#include "V4l2Sources.h"
#include "platform/glib/GstHandles.h"

using glib::GObjectPtr;

namespace {

// Linux asks no one: a node this user may not open is the refusal.
bool mayOpen(const std::string &path)
{
    // Opening the node is itself the test. O_NONBLOCK keeps a sound device that is in use from
    // making the call wait.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // Only a permission error counts as a refusal; a busy or missing node returns true.
    return errno != EACCES && errno != EPERM;
}

// Keeps the order of the records and drops those for which `describe` returns nothing.
template<class Record, class Describe>
std::vector<CaptureDeviceInfo> describeAll(const std::vector<Record> &records, Describe describe)
{
    std::vector<CaptureDeviceInfo> devices;
    for (const Record &record : records) {
        if (const std::optional<CaptureDeviceInfo> info = describe(record)) {
            devices.push_back(*info);
        }
    }
    return devices;
}

} // namespace

V4l2CaptureDevices::V4l2CaptureDevices()
    : m_sources(std::make_shared<devices::V4l2Sources>())
{
    // GStreamer has to be initialized before formats() looks up an element factory.
    devices::initializeGStreamer();
}

V4l2CaptureDevices::~V4l2CaptureDevices() = default;

std::vector<CaptureDeviceInfo> V4l2CaptureDevices::videoDevices()
{
    return describeAll(readVideoNodes(), videoDeviceInfo);
}

std::optional<CaptureDeviceInfo> V4l2CaptureDevices::device(const std::string &id)
{
    if (const auto node = devices::videoNodeWithID(id)) {
        return videoDeviceInfo(*node);
    }
    if (const auto card = devices::soundCardWithID(id)) {
        return soundDeviceInfo(*card);
    }
    return std::nullopt;
}

bool V4l2CaptureDevices::requestAccess(MediaKind kind, const std::string &deviceID)
{
    if (kind == MediaKind::video) {
        const auto node = devices::videoNodeWithID(deviceID);
        // An unknown id returns true, since there is no node that could refuse.
        return !node || mayOpen(node->devnode);
    }
    if (devices::soundServerRuns()) {
        return true; // the server records; it has the card
    }
    const auto card = devices::soundCardWithID(deviceID);
    // Card 1 with device 0 gives /dev/snd/pcmC1D0c.
    return !card
        || mayOpen("/dev/snd/pcmC" + std::to_string(card->card) + "D" + std::to_string(card->device)
                   + "c");
}

std::vector<VideoFormat> V4l2CaptureDevices::formats(const std::string &deviceID)
{
    const auto node = devices::videoNodeWithID(deviceID);
    if (!node) {
        return {};
    }
    // Null when the JPEG decoder is not installed; the compressed formats are then left out of the
    // list.
    const GObjectPtr<GstElementFactory> jpeg(gst_element_factory_find("jpegdec"));
    return readV4l2Formats(node->devnode, jpeg != nullptr);
}

std::vector<CaptureDeviceInfo> V4l2CaptureDevices::linkedDevices(const std::string &videoID)
{
    const auto node = devices::videoNodeWithID(videoID);
    if (!node || !node->usb) {
        return {};
    }
    return describeAll(readSoundCards(), [&](const SoundCard &card) {
        // The sysname identifies one attached USB device, not a model, so two identical cameras
        // each match only their own microphone.
        return card.usb && card.usb->sysname == node->usb->sysname
            ? std::optional(soundDeviceInfo(card))
            : std::nullopt;
    });
}

std::vector<CaptureDeviceInfo> V4l2CaptureDevices::soundDevices()
{
    return describeAll(readSoundCards(),
                       [](const SoundCard &card) { return std::optional(soundDeviceInfo(card)); });
}

std::unique_ptr<CaptureSession> V4l2CaptureDevices::makeSession()
{
    // The session shares ownership of the sources.
    return std::make_unique<devices::GstCaptureSession>(m_sources);
}
