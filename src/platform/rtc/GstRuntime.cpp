/*
 * Prepares GStreamer for the process and checks that the installed plugins can carry a connection
 * before one is attempted. initialize() comes first: it starts the library, then looks up the
 * required elements and at least one video encoder, and throws Error if something is lacking. The
 * codec list runs it too, so it can be asked for before a factory exists. The remaining helpers
 * turn a failed element creation into an Error and a description into text.
 */
#include <algorithm>
#include <mutex>

#include "platform/rtc/GstSupport.h"
#include "platform/rtc/MediaBranches.h"
#include "platform/rtc/RtcLog.h"

namespace rtc {

namespace {

// What every connection builds on, whatever it sends.
constexpr const char *requiredElements[] = {"webrtcbin",
                                            "nicesrc",
                                            "nicesink",
                                            "dtlssrtpenc",
                                            "dtlssrtpdec",
                                            "srtpenc",
                                            "sctpenc",
                                            "appsrc",
                                            "queue",
                                            "videorate",
                                            "videoscale",
                                            "videoconvert",
                                            "capsfilter",
                                            "audioconvert",
                                            "audioresample",
                                            "opusenc",
                                            "rtpopuspay"};

} // namespace

void initialize()
{
    // The library is started a single time, even when several threads arrive together. The checks
    // below run again on each call, so a later call throws again while something is still lacking.
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });

    std::string missing;
    for (const char *element : requiredElements) {
        // The lookup returns a reference of its own, which the pointer gives back; no element is
        // created by it.
        const GObjectPtr<GstElementFactory> factory(gst_element_factory_find(element));
        if (!factory) {
            // All names are gathered before throwing, so one message tells everything to install:
            // with nicesrc and queue absent it reads "nicesrc, queue".
            missing += missing.empty() ? element : std::string(", ") + element;
        }
    }
    if (!missing.empty()) {
        throw Error(
            "GStreamer elements are missing: " + missing
            + " (install the gstreamer1.0-plugins-{base,good,bad,ugly} and gstreamer1.0-nice "
              "packages)");
    }
    if (availableVideoCodecs().empty()) {
        throw Error("no video encoder is installed (vp8enc, vp9enc, x264enc or openh264enc)");
    }
}

std::vector<CodecInfo> supportedVideoCodecs()
{
    initialize();
    std::vector<CodecInfo> codecs;
    for (const VideoCodec &codec : availableVideoCodecs()) {
        codecs.push_back({codec.name});
    }
    return codecs;
}

GstElement *makeElement(const char *factory, const char *name)
{
    // A null name lets GStreamer choose a unique one. The new element carries a floating
    // reference, which a bin takes over when the element is added to it.
    GstElement *element = gst_element_factory_make(factory, name);
    if (!element) {
        throw Error(std::string("the GStreamer element ") + factory + " is not installed");
    }
    return element;
}

std::string sdpText(const GstWebRTCSessionDescription *description)
{
    if (!description || !description->sdp) {
        return {};
    }
    // The text is newly allocated by the library, so it is copied into the string and then freed
    // by its owner.
    const GCharPtr text(gst_sdp_message_as_text(description->sdp));
    return text ? std::string(text.get()) : std::string();
}

} // namespace rtc
