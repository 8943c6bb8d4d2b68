/*
 * Resolves device ids to udev records and builds the GStreamer source elements for them. An id is
 * matched by computing the id of each present device, so one that has been unplugged is not found.
 * Sound is taken from the sound server when it runs and has the card, otherwise from ALSA
 * directly. A video source that cannot be made throws DeviceError, whereas a sound source that
 * cannot be made is returned as null.
 */
#include "V4l2Sources.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>

#include "DevicesLog.h"
#include "UdevReader.h"
#include "platform/glib/GstHandles.h"

using glib::adopt;
using glib::GCharPtr;
using glib::GstObjectListPtr;
using glib::GstStructurePtr;

namespace devices {

namespace {

// Never returns null: a missing plugin throws. Passing no name lets GStreamer choose a unique one.
GstElement *makeNamed(const char *factory)
{
    GstElement *made = gst_element_factory_make(factory, nullptr);
    if (!made) {
        throw DeviceError(std::string("the GStreamer element ") + factory + " is not installed");
    }
    return made;
}

// The sound server's source for an ALSA card: the server holds the card open, so recording
// through it works beside other programs.
GstElement *serverSourceOf(const SoundCard &card)
{
    const auto monitor = adopt(gst_device_monitor_new());
    gst_device_monitor_add_filter(monitor.get(), "Audio/Source", nullptr);
    // The monitor is never started, so this call probes the devices itself. The list owns its
    // devices, and they are released with it.
    const GstObjectListPtr listed(gst_device_monitor_get_devices(monitor.get()));
    GstElement *found = nullptr;
    for (GList *item = listed.get(); item && !found; item = item->next) {
        auto *device = static_cast<GstDevice *>(item->data);
        const GstStructurePtr properties(gst_device_get_properties(device));
        const char *cardNumber =
            properties ? gst_structure_get_string(properties.get(), "alsa.card") : nullptr;
        // The property is text, so the card number is compared as text: card 2 matches "2".
        if (cardNumber && std::to_string(card.card) == cardNumber) {
            auto made = adopt(gst_device_create_element(device, nullptr));
            GstElementFactory *factory = made ? gst_element_get_factory(made.get()) : nullptr;
            // The same card may also be listed with another kind of element. Such an element is
            // released at the end of this block, and the search continues.
            if (factory && std::strcmp(GST_OBJECT_NAME(factory), "pulsesrc") == 0) {
                // Hands the reference to the caller; otherwise the pointer would destroy the
                // element here.
                found = made.release();
            }
        }
    }
    return found;
}

} // namespace

std::optional<VideoNode> videoNodeWithID(const std::string &id)
{
    for (VideoNode &node : readVideoNodes()) {
        const auto info = videoDeviceInfo(node);
        if (info && info->id == id) {
            // The node lies in the temporary list, which is about to go, so it can be moved out
            // instead of copied.
            return std::move(node);
        }
    }
    return std::nullopt;
}

std::optional<SoundCard> soundCardWithID(const std::string &id)
{
    for (SoundCard &card : readSoundCards()) {
        if (soundDeviceInfo(card).id == id) {
            return std::move(card);
        }
    }
    return std::nullopt;
}

bool soundServerRuns()
{
    // A non-empty variable is taken as proof of a server; no connection is tried.
    if (const char *server = std::getenv("PULSE_SERVER"); server && *server) {
        return true;
    }
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    // The socket is, for example, /run/user/1000/pulse/native. With the error code argument, a
    // failed check gives false instead of throwing.
    return runtime && *runtime
        && std::filesystem::is_socket(std::filesystem::path(runtime) / "pulse" / "native", ignored);
}

GstElement *V4l2Sources::makeVideoSource(const std::string &deviceID)
{
    const auto node = videoNodeWithID(deviceID);
    if (!node) {
        // The same system text that isGone searches for in error details.
        throw DeviceError(std::strerror(ENODEV));
    }
    GstElement *source = makeNamed("v4l2src");
    g_object_set(source, "device", node->devnode.c_str(), nullptr);
    return source;
}

GstElement *V4l2Sources::makeSoundSource(const std::string &deviceID)
{
    const auto card = soundCardWithID(deviceID);
    if (!card) {
        return nullptr;
    }
    if (soundServerRuns()) {
        if (GstElement *source = serverSourceOf(*card)) {
            return source;
        }
        qCInfo(lcDevices,
               "the sound server has no source of card %d; recording it directly",
               card->card);
    }
    GstElement *source = gst_element_factory_make("alsasrc", nullptr);
    if (source) {
        // Card 1 with device 0 gives hw:1,0.
        const std::string device =
            "hw:" + std::to_string(card->card) + "," + std::to_string(card->device);
        g_object_set(source, "device", device.c_str(), nullptr);
    }
    return source;
}

bool V4l2Sources::isGone(GstElement *videoSource, const std::string &details)
{
    gchar *rawDevnode = nullptr;
    g_object_get(videoSource, "device", &rawDevnode, nullptr);
    // g_object_get returns a newly allocated string, which this pointer frees.
    const GCharPtr devnode(rawDevnode);

    struct stat status
    {};

    // Only a missing file counts; a node that cannot be examined for another reason is not taken
    // as gone. The search in the details covers a device that has failed while its file still
    // exists.
    const bool nodeGone = devnode && ::stat(devnode.get(), &status) != 0 && errno == ENOENT;
    return nodeGone || details.find(std::strerror(ENODEV)) != std::string::npos;
}

} // namespace devices
