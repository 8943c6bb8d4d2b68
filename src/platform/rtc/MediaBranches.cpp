#include "MediaBranches.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <thread>

#include <sched.h>

#include "PlayoutDelayExtension.h"

namespace rtc {

namespace {

bool elementExists(const char *factory)
{
    const GObjectPtr<GstElementFactory> found(gst_element_factory_find(factory));
    return found != nullptr;
}

// The cores this process may run on: fewer than the machine has under a CPU set (taskset, a
// container's cpuset).
unsigned usableCores()
{
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return static_cast<unsigned>(CPU_COUNT(&cores));
    }
    return std::thread::hardware_concurrency();
}

// How busy the machine is now: its runnable tasks averaged over the last minute; 0 when unknown.
double runnableLoad()
{
    std::ifstream averages("/proc/loadavg");
    double load = 0;
    averages >> load;
    return averages ? load : 0;
}

unsigned encoderThreadsNow(VideoFormat largest)
{
    return encoderThreads(largest, usableCores(), runnableLoad());
}

} // namespace

// libvpx's VP8 threads wait for each other by spinning: beside other busy programs they cost
// several times the CPU per frame and most of the frame rate, so there are as few as the picture
// needs, and only on cores that nothing else keeps busy. At the fastest real-time speed one thread
// encodes about 30 million pixels of screen a second (libvpx and OpenH264 alike).
unsigned encoderThreads(VideoFormat largest, unsigned cores, double load)
{
    constexpr double pixelsPerSecondPerThread = 30e6;
    const double pixelsPerSecond =
        double(largest.width) * largest.height * std::max(1, largest.framesPerSecond);
    const auto wanted =
        static_cast<unsigned>(std::ceil(pixelsPerSecond / pixelsPerSecondPerThread));
    const auto busy = static_cast<unsigned>(std::clamp(std::lround(load), 0L, long(cores)));
    return std::clamp(wanted, 1U, std::clamp((cores - busy) / 2, 1U, 4U));
}

// No frames held back, constant bitrate, quick keyframes. VP8 at libvpx's fastest real-time speed
// (at lower speeds its threads barely shorten a frame), skipping the blocks that did not change at
// all, which on a screen are most of them.
std::string videoEncoderDescription(const VideoCodec &codec, VideoFormat largest)
{
    const std::string name = codec.name;
    if (name == "VP8") {
        return "vp8enc name=encoder deadline=1 cpu-used=16 end-usage=cbr target-bitrate=8000000 "
               "error-resilient=partitions lag-in-frames=0 keyframe-max-dist=300 "
               "static-threshold=1 threads="
            + std::to_string(encoderThreadsNow(largest))
            + " ! rtpvp8pay name=pay picture-id-mode=15-bit mtu=1200";
    }
    if (name == "VP9") {
        return "vp9enc name=encoder deadline=1 cpu-used=8 end-usage=cbr target-bitrate=8000000 "
               "lag-in-frames=0 keyframe-max-dist=300 threads=4 row-mt=true "
               "! rtpvp9pay name=pay picture-id-mode=15-bit mtu=1200";
    }
    const std::string h264Payloader =
        "rtph264pay name=pay config-interval=-1 aggregate-mode=zero-latency mtu=1200";
    // Constrained baseline, which every browser decodes; the encoder picks the level from the
    // picture's size and rate: 3.2 at 1280 × 732 and 30 frames a second, 4.0 at 60, 5.0 at
    // 2560 × 1464.
    const std::string h264Caps =
        "! video/x-h264,profile=constrained-baseline,stream-format=byte-stream ! ";
    if (std::string(codec.encoder) == "x264enc") {
        return "x264enc name=encoder tune=zerolatency speed-preset=ultrafast bitrate=8000 "
               "key-int-max=300 "
            + h264Caps + h264Payloader;
    }
    // OpenH264 as the browsers send it: its fastest real-time mode, one slice per thread.
    const std::string threads = std::to_string(encoderThreadsNow(largest));
    return "openh264enc name=encoder complexity=low usage-type=camera rate-control=bitrate "
           "bitrate=8000000 gop-size=300 multi-thread="
        + threads + " num-slices=" + threads + " " + h264Caps + h264Payloader;
}

namespace {

std::string rtpCaps(const char *codecName)
{
    const std::string name = codecName;
    const int payload = name == "VP8" ? 96 : name == "VP9" ? 98 : 102;
    std::string caps = "application/x-rtp,media=video,encoding-name=" + name
        + ",payload=" + std::to_string(payload)
        + ",clock-rate=90000,rtcp-fb-nack=true,rtcp-fb-nack-pli=true,rtcp-fb-ccm-fir=true";
    if (name == "H264") {
        caps += ",packetization-mode=(string)1";
    }
    // Offered in the description; the payloader writes it (see the video branch).
    caps += ",extmap-" + std::to_string(playoutDelayExtensionId) + "=(string)" + playoutDelayUri;
    return caps;
}

} // namespace

GstElement *addBranch(GstBin *pipeline, const std::string &description, GstPad *sink)
{
    GError *rawError = nullptr;
    GstElement *branch = gst_parse_bin_from_description(description.c_str(), TRUE, &rawError);
    const GErrorPtr error(rawError);
    if (!branch) {
        throw Error("cannot build a media branch: " + std::string(error ? error->message : "?"));
    }
    gst_bin_add(pipeline, branch);
    const GObjectPtr<GstPad> source(gst_element_get_static_pad(branch, "src"));
    if (!source || !sink || gst_pad_link(source.get(), sink) != GST_PAD_LINK_OK) {
        gst_bin_remove(pipeline, branch);
        throw Error("cannot link a media branch");
    }
    gst_element_sync_state_with_parent(branch);
    return branch;
}

GObjectPtr<GstPad> requestSendingPad(GstElement *webrtcbin, const std::string &streamId, bool nack)
{
    GObjectPtr<GstPad> pad(gst_element_request_pad_simple(webrtcbin, "sink_%u"));
    if (!pad) {
        throw Error("the connection takes no more tracks");
    }
    g_object_set(pad.get(), "msid", streamId.c_str(), nullptr);
    GstWebRTCRTPTransceiver *rawTransceiver = nullptr;
    g_object_get(pad.get(), "transceiver", &rawTransceiver, nullptr);
    const GObjectPtr<GstWebRTCRTPTransceiver> transceiver(rawTransceiver);
    if (transceiver) {
        g_object_set(transceiver.get(),
                     "direction",
                     GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY,
                     "do-nack",
                     nack,
                     nullptr);
    }
    return pad;
}

std::vector<VideoCodec> videoCodecsAmong(const std::function<bool(const char *)> &installed)
{
    const VideoCodec candidates[] = {{"VP8", "vp8enc", "rtpvp8pay"},
                                     {"VP9", "vp9enc", "rtpvp9pay"},
                                     {"H264", "openh264enc", "rtph264pay"},
                                     {"H264", "x264enc", "rtph264pay"}};
    std::vector<VideoCodec> found;
    for (const VideoCodec &codec : candidates) {
        const bool named = std::ranges::any_of(found, [&](const VideoCodec &known) {
            return std::string(known.name) == codec.name;
        });
        if (!named && installed(codec.encoder) && installed(codec.payloader)) {
            found.push_back(codec);
        }
    }
    return found;
}

const std::vector<VideoCodec> &availableVideoCodecs()
{
    static const std::vector<VideoCodec> codecs = videoCodecsAmong(elementExists);
    return codecs;
}

std::string videoBranchDescription(const VideoCodec &codec, VideoFormat largest)
{
    // The caps are set by the branch once it knows the picture; leaky queues keep a slow encoder
    // from holding back capture: the newest frames win. The scaler comes last before the size
    // filter, so that a new output size renegotiates only the scaler, mid-stream.
    return "appsrc name=video-in is-live=true format=time do-timestamp=false max-buffers=2 "
           "leaky-type=downstream "
           "! queue max-size-buffers=2 max-size-bytes=0 max-size-time=0 leaky=downstream "
           "! videorate name=rate drop-only=true ! videoconvert ! videoscale "
           "! capsfilter name=size "
           "! queue max-size-buffers=1 max-size-bytes=0 max-size-time=0 leaky=downstream "
           "! "
        + videoEncoderDescription(codec, largest) + " ! capsfilter caps=\"" + rtpCaps(codec.name)
        + "\"";
}

std::string audioBranchDescription()
{
    // Before the peer is connected nothing drains the branch: the newest 100 ms wait, no more.
    return "appsrc name=audio-in is-live=true format=time do-timestamp=false max-bytes=19200 "
           "leaky-type=downstream "
           "caps=\"audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=2\" "
           "! audioconvert ! audioresample ! opusenc name=encoder bitrate=128000 frame-size=10 "
           "! rtpopuspay ! capsfilter caps=\"application/x-rtp,media=audio,encoding-name=OPUS,"
           "payload=111,clock-rate=48000,encoding-params=(string)2\"";
}

} // namespace rtc
