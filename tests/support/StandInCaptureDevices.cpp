/*
 * Presents one fixed video device and one fixed sound device, whose pictures and tone come from
 * GStreamer test elements. Device queries are answered from constants, the formats given and a
 * flag that says whether the device is gone. Sessions get their elements from one shared sources
 * object, which remembers the video source made last. Failures are posted as error messages on
 * that element, so they take GStreamer's own message path.
 */
#include "StandInCaptureDevices.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/devices/FourCC.h"
#include "platform/devices/GstCaptureSession.h"
#include "platform/glib/GstHandles.h"

using glib::adopt;
using glib::GErrorPtr;
using glib::GObjectPtr;

class StandInCaptureDevices::Sources final : public devices::GstSources
{
public:
    explicit Sources(bool sendsJpeg)
        : m_sendsJpeg(sendsJpeg)
    {}

    GstElement *makeVideoSource(const std::string &) override
    {
        GError *rawError = nullptr;
        // TRUE makes the bin expose its unlinked pad as a ghost pad, so the caller can link it the
        // same way with or without the JPEG encoder inside.
        auto source = adopt(gst_parse_bin_from_description(
            m_sendsJpeg ? "videotestsrc is-live=true pattern=white ! jpegenc"
                        : "videotestsrc is-live=true pattern=white",
            TRUE,
            &rawError));
        const GErrorPtr error(rawError);
        // The parser can set an error and still return an element, so both are checked.
        if (!source || error) {
            throw DeviceError(error ? error->message : "the test source cannot be made");
        }
        std::lock_guard lock(m_mutex);
        // This reference is in addition to the one handed out, so the element stays valid for
        // postError whatever the session does with its own.
        m_latest.reset(GST_ELEMENT(gst_object_ref(source.get())));
        return source.release();
    }

    GstElement *makeSoundSource(const std::string &) override
    {
        GstElement *source = gst_element_factory_make("audiotestsrc", nullptr);
        if (source) {
            // 480 samples last 10 ms at 48 kHz.
            g_object_set(source, "is-live", TRUE, "samplesperbuffer", 480, nullptr);
        }
        return source;
    }

    bool isGone(GstElement *, const std::string &) override { return m_gone; }

    void postError(const std::string &message)
    {
        // The lock covers only taking a reference. Posting happens outside it, so a handler that
        // runs during the post can ask for a new video source without deadlock.
        GObjectPtr<GstElement> source;
        {
            std::lock_guard lock(m_mutex);
            if (m_latest) {
                source.reset(GST_ELEMENT(gst_object_ref(m_latest.get())));
            }
        }
        if (!source) {
            return;
        }
        // The join keeps the captured references valid. On return the message has been posted,
        // though not necessarily handled.
        std::thread([&] {
            const GErrorPtr error(
                g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, message.c_str()));
            gst_element_post_message(
                source.get(),
                gst_message_new_error(GST_OBJECT(source.get()), error.get(), nullptr));
        }).join();
    }

    std::atomic<bool> m_gone = false;

private:
    const bool m_sendsJpeg;
    std::mutex m_mutex;
    GObjectPtr<GstElement> m_latest; // kept after its capture is gone, as a late report would be
};

// An empty list would satisfy all_of, so it is ruled out first and gives raw pictures, as does a
// list that mixes MJPG with another format. The test reads m_formats because the parameter has
// been moved from; this relies on m_formats being declared before m_sources.
StandInCaptureDevices::StandInCaptureDevices(std::vector<VideoFormat> formats)
    : m_formats(std::move(formats))
    , m_sources(std::make_shared<Sources>(
          !m_formats.empty()
          && std::all_of(m_formats.begin(), m_formats.end(), [](const auto &format) {
                 return format.pixelFormat == fourCC("MJPG");
             })))
{
    devices::initializeGStreamer();
}

StandInCaptureDevices::~StandInCaptureDevices() = default;

void StandInCaptureDevices::failRunning(const std::string &message)
{
    m_sources->postError(message);
}

void StandInCaptureDevices::unplug()
{
    // Set before the error is posted, so whoever handles the error and asks isGone is told that
    // the device went away rather than merely failed.
    m_sources->m_gone = true;
    m_sources->postError("Could not read from resource.");
}

std::vector<CaptureDeviceInfo> StandInCaptureDevices::videoDevices()
{
    // The dereference holds because device knows both fixed ids. An unplugged device is still
    // listed, with its flag changed.
    return {*device(videoID)};
}

std::optional<CaptureDeviceInfo> StandInCaptureDevices::device(const std::string &id)
{
    const bool gone = m_sources->m_gone;
    if (id == videoID) {
        return CaptureDeviceInfo{videoID, videoName, "usb:534d:2109", !gone, true, false};
    }
    if (id == soundID) {
        return CaptureDeviceInfo{soundID, soundName, "usb:534d:2109", !gone, false, true};
    }
    return std::nullopt;
}

bool StandInCaptureDevices::requestAccess(MediaKind, const std::string &)
{
    return true;
}

std::vector<VideoFormat> StandInCaptureDevices::formats(const std::string &deviceID)
{
    return deviceID == videoID ? m_formats : std::vector<VideoFormat>{};
}

std::vector<CaptureDeviceInfo> StandInCaptureDevices::linkedDevices(const std::string &)
{
    return {};
}

std::vector<CaptureDeviceInfo> StandInCaptureDevices::soundDevices()
{
    return {*device(soundID)};
}

std::unique_ptr<CaptureSession> StandInCaptureDevices::makeSession()
{
    // Sessions are given the same sources, so failRunning and unplug reach the video source made
    // last, whichever session asked for it.
    return std::make_unique<devices::GstCaptureSession>(m_sources);
}
