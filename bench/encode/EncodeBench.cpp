// How fast the video branch of a connection encodes a moving picture, against a plain GStreamer
// pipeline with the same encoder settings run in the same process: sustained frames per second
// and CPU per frame, and their ratios. It measures and prints; nothing passes or fails.

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include <sys/resource.h>

#include "platform/rtc/GstVideoBranch.h"
#include "platform/rtc/MediaBranches.h"
#include "platform/rtc/Rtc.h"

using namespace rtc;
using namespace std::chrono_literals;

namespace {

// Both sides are fed for this same wall time, so one row of the table takes about 8 s.
constexpr auto runFor = 4s;

// A moving white bar on grey, in NV12.
class MovingBar final : public PixelBuffer
{
public:
    // The buffer holds the luma plane and, after it, the half-size chroma plane: 1280 x 732 gives
    // 936,960 + 468,480 = 1,405,440 bytes. Filling it with 128 makes the luma mid-grey and the
    // chroma neutral, so only luma has to be drawn for the bar.
    MovingBar(int width, int height, int position)
        : m_width(width)
        , m_height(height)
        , m_data(static_cast<std::size_t>(width * height * 3 / 2), 128)
    {
        const int barWidth = width / 16;
        for (int y = 0; y < height; ++y) {
            // The bar is cut off at the right edge rather than wrapped. At width 1280 it is 80
            // columns wide, but from position 1258 only 22 of them fit; without the limit the rest
            // would spill into the next row.
            for (int x = position; x < std::min(width, position + barWidth); ++x) {
                m_data[static_cast<std::size_t>(y * width + x)] = 235;
            }
        }
    }

    Format format() const override { return Format::nv12; }

    int width() const override { return m_width; }

    int height() const override { return m_height; }

    // Chroma starts straight after the luma, with no padding between. The pointer is into this
    // object's own storage, so it is valid only while the picture lives.
    const std::uint8_t *plane(int index) const override
    {
        return m_data.data() + (index == 0 ? 0 : static_cast<std::size_t>(m_width * m_height));
    }

    // One stride serves both planes: a chroma row has half as many samples across, but each is a
    // pair of two bytes.
    int stride(int) const override { return m_width; }

private:
    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_data;
};

// User plus system time of the whole process, so the encoder's own threads count, and so does the
// thread that feeds them. Only the difference between two calls means anything here.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](timeval time) {
        return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Figures
{
    double framesPerSecond = 0;
    double cpuMsPerFrame = 0;
};

// Counts the buffers that leave an element.
std::atomic<std::uint64_t> *countOutput(GstElement *element)
{
    // The probe owns the counter and deletes it when the probe goes away with its pad, so the
    // returned pointer must not outlive the element. It is atomic because a streaming thread adds
    // to it while the measuring thread reads.
    auto *count = new std::atomic<std::uint64_t>(0);
    const GObjectPtr<GstPad> pad(gst_element_get_static_pad(element, "src"));
    gst_pad_add_probe(
        pad.get(),
        GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *, gpointer counter) {
            static_cast<std::atomic<std::uint64_t> *>(counter)->fetch_add(1);
            return GST_PAD_PROBE_OK;
        },
        count,
        [](gpointer counter) { delete static_cast<std::atomic<std::uint64_t> *>(counter); });
    return count;
}

// Both counters are read before and after the feed, and only the differences count: 120 frames in
// 4 s for 0.6 s of CPU give 30 frames per second and 5 ms per frame. Pipeline start-up falls
// inside the timed span on both sides.
Figures measure(GstElement *pipeline,
                const std::function<std::uint64_t()> &encoded,
                const std::function<void()> &feed)
{
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    const std::uint64_t firstFrames = encoded();
    const double firstCpu = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    feed();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Taken before the pipeline is stopped, so pictures still inside the encoder when the feed
    // returns are not counted.
    const double frames = static_cast<double>(encoded() - firstFrames);
    const double cpu = cpuSeconds() - firstCpu;
    gst_element_set_state(pipeline, GST_STATE_NULL);
    return {frames / seconds, frames > 0 ? cpu * 1000 / frames : 0};
}

Figures ours(const VideoCodec &codec, int width, int height, int framesPerSecond)
{
    const GObjectPtr<GstElement> pipeline = adopt(gst_pipeline_new(nullptr));
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    // Without sync the sink drops each buffer as it comes instead of holding it until its
    // timestamp is due.
    g_object_set(sink, "sync", FALSE, nullptr);
    gst_bin_add(GST_BIN(pipeline.get()), sink);
    const GObjectPtr<GstPad> sinkPad(gst_element_get_static_pad(sink, "sink"));
    // Declared after the pipeline and the pad, so it is destroyed before them.
    GstVideoBranch branch(GST_BIN(pipeline.get()),
                          sinkPad.get(),
                          codec,
                          {width, height, framesPerSecond});

    // The pictures are drawn before the measuring starts, so drawing them costs no measured CPU.
    // At 1280 wide the bar moves about 21 pixels a picture; the 60 pictures take about 337 MB at
    // 2560 x 1464.
    std::vector<std::shared_ptr<const PixelBuffer>> pictures;
    for (int i = 0; i < 60; ++i) {
        pictures.push_back(std::make_shared<MovingBar>(width, height, (width * i) / 60));
    }
    return measure(
        pipeline.get(),
        [&] { return branch.framesEncoded(); },
        [&] {
            // Deadlines are added up from the start, not from the end of each push, so the time a
            // push takes does not slow the rate, and a late frame is caught up. At 30 fps the
            // interval rounds down to 33,333,333 ns, so the 121st push still falls just inside the
            // 4 s.
            const auto interval = std::chrono::nanoseconds(1'000'000'000 / framesPerSecond);
            auto next = std::chrono::steady_clock::now();
            const auto end = next + runFor;
            for (std::size_t frame = 0; next < end; ++frame) {
                branch.push({pictures[frame % pictures.size()], 0});
                next += interval;
                std::this_thread::sleep_until(next);
            }
        });
}

Figures baseline(const VideoCodec &codec, int width, int height, int framesPerSecond)
{
    // A live source paces itself by the clock, as the timed pushes do on our side.
    const std::string description = "videotestsrc is-live=true pattern=bar horizontal-speed=8 "
                                    "! video/x-raw,format=NV12,width="
        + std::to_string(width) + ",height=" + std::to_string(height) + ",framerate="
        + std::to_string(framesPerSecond) + "/1 ! videoconvert ! video/x-raw,format=I420 ! "
        + videoEncoderDescription(codec, {width, height, framesPerSecond})
        + " ! fakesink sync=false";
    GError *error = nullptr;
    // The parser can return a pipeline and an error together, so the pipeline is adopted first and
    // released on either path.
    const GObjectPtr<GstElement> pipeline = adopt(gst_parse_launch(description.c_str(), &error));
    if (error) {
        std::fprintf(stderr, "baseline: %s\n", error->message);
        g_error_free(error);
        return {};
    }
    // Found by name, so the shared encoder description has to call its element "encoder".
    const GObjectPtr<GstElement> encoder(gst_bin_get_by_name(GST_BIN(pipeline.get()), "encoder"));
    std::atomic<std::uint64_t> *encoded = countOutput(encoder.get());
    return measure(
        pipeline.get(),
        [&] { return encoded->load(); },
        [] { std::this_thread::sleep_for(runFor); });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    initialize();
    std::printf("%-5s %-10s %4s | %10s %12s | %10s %12s | %8s %8s\n",
                "codec",
                "size",
                "fps",
                "ours fps",
                "ours ms/fr",
                "base fps",
                "base ms/fr",
                "fps x",
                "cpu x");
    for (const VideoCodec &codec : availableVideoCodecs()) {
        if (std::string(codec.name) == "VP9") {
            continue;
        }
        for (const auto &[width, height] : {std::pair{1280, 732}, {1920, 1200}, {2560, 1464}}) {
            for (const int framesPerSecond : {30, 60}) {
                // The two runs must follow one another: CPU time is taken for the whole process,
                // and running them together would mix their costs.
                const Figures a = ours(codec, width, height, framesPerSecond);
                const Figures b = baseline(codec, width, height, framesPerSecond);
                // An fps ratio above 1 means ours encoded more; a CPU ratio below 1 means ours was
                // cheaper. A baseline of zero prints 0 instead of dividing by it.
                std::printf("%-5s %4dx%-5d %4d | %10.1f %12.2f | %10.1f %12.2f | %8.2f %8.2f\n",
                            codec.name,
                            width,
                            height,
                            framesPerSecond,
                            a.framesPerSecond,
                            a.cpuMsPerFrame,
                            b.framesPerSecond,
                            b.cpuMsPerFrame,
                            b.framesPerSecond > 0 ? a.framesPerSecond / b.framesPerSecond : 0,
                            b.cpuMsPerFrame > 0 ? a.cpuMsPerFrame / b.cpuMsPerFrame : 0);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
