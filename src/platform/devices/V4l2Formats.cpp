/*
 * Lists what a V4L2 node can capture through three nested enumerations: pixel formats, the sizes
 * of each format, and the frame intervals of each size. readV4l2Formats drives them, and keeps the
 * node open only for the length of the call. Each enumeration counts its index up from 0 until the
 * driver refuses. Discrete entries are taken as they are, while a stepped range of sizes is
 * reduced by sizesWithin to a short list.
 */
#include "V4l2Formats.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "DevicesLog.h"
#include "PictureCaps.h"

namespace {

// Kept largest first, because sizesWithin returns them in this order.
constexpr std::array<PictureSize, 6> commonSizes{{
    {3840, 2160},
    {2560, 1440},
    {1920, 1080},
    {1280, 720},
    {800, 600},
    {640, 480},
}};

// Owns the file descriptor. A copy would close it a second time, so copying is deleted.
class Node
{
public:
    explicit Node(const std::string &devnode)
        : m_fd(::open(devnode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC))
    {}

    ~Node()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // False at the end of a listing, or on any other refusal.
    template<class Query>
    bool ask(unsigned long request, Query &query) const
    {
        int result = 0;
        do {
            // A signal can interrupt the call. Without the retry, that would look like the end of
            // a listing and cut it short.
            result = ::ioctl(m_fd, request, &query);
        } while (result < 0 && errno == EINTR);
        return result == 0;
    }

private:
    int m_fd;
};

// The lower bound is tested before the subtraction, so the unsigned difference cannot wrap, and a
// step of 0 never reaches the modulo. With min 16 and step 16, 720 fits (704 is 44 steps) but 1080
// does not (1064 leaves 8).
bool onStep(std::uint32_t value, std::uint32_t min, std::uint32_t max, std::uint32_t step)
{
    return value >= min && value <= max && (step == 0 || (value - min) % step == 0);
}

std::vector<FrameRateRange> rangesOf(const Node &node, std::uint32_t pixelFormat, PictureSize size)
{
    std::vector<FrameRateRange> ranges;
    // Zeroed because V4L2 expects the reserved fields to be 0.
    v4l2_frmivalenum interval{};
    interval.pixel_format = pixelFormat;
    interval.width = static_cast<std::uint32_t>(size.wide);
    interval.height = static_cast<std::uint32_t>(size.high);
    for (interval.index = 0; node.ask(VIDIOC_ENUM_FRAMEINTERVALS, interval); ++interval.index) {
        std::optional<FrameRateRange> range;
        if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            const V4l2Fraction only{interval.discrete.numerator, interval.discrete.denominator};
            range = frameRateRange(only, only);
        } else {
            // The smallest interval is the fastest rate, so min goes first.
            range = frameRateRange(
                {interval.stepwise.min.numerator, interval.stepwise.min.denominator},
                {interval.stepwise.max.numerator, interval.stepwise.max.denominator});
        }
        if (range) {
            ranges.push_back(*range);
        }
        if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE) {
            break; // one entry describes them all
        }
    }
    return ranges;
}

std::vector<PictureSize> sizesOf(const Node &node, std::uint32_t pixelFormat)
{
    std::vector<PictureSize> sizes;
    v4l2_frmsizeenum size{};
    size.pixel_format = pixelFormat;
    for (size.index = 0; node.ask(VIDIOC_ENUM_FRAMESIZES, size); ++size.index) {
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            sizes.push_back(
                {static_cast<int>(size.discrete.width), static_cast<int>(size.discrete.height)});
            continue;
        }
        // A stepwise or continuous listing has a single entry, so the function returns here
        // instead of asking for the next index.
        return sizesWithin({size.stepwise.min_width,
                            size.stepwise.max_width,
                            size.stepwise.step_width,
                            size.stepwise.min_height,
                            size.stepwise.max_height,
                            size.stepwise.step_height});
    }
    return sizes;
}

} // namespace

std::optional<FrameRateRange> frameRateRange(V4l2Fraction fastest, V4l2Fraction slowest)
{
    const auto valid = [](V4l2Fraction f) {
        // The denominator becomes a signed 32-bit timescale, so larger values are refused. The
        // numerator must not be 0 because the rate divides by it.
        return f.numerator > 0 && f.denominator > 0 && f.denominator <= INT32_MAX;
    };
    if (!valid(fastest) || !valid(slowest)) {
        return std::nullopt;
    }
    const auto rate = [](V4l2Fraction f) {
        return static_cast<double>(f.denominator) / static_cast<double>(f.numerator);
    };
    const auto duration = [](V4l2Fraction f) {
        return MediaTime{f.numerator, static_cast<std::int32_t>(f.denominator)};
    };
    // Rates and durations run opposite ways: intervals from 1/30 to 1/5 second give rates from 5
    // to 30, with 1/30 as the shortest duration.
    return FrameRateRange{
        .minFrameRate = rate(slowest),
        .maxFrameRate = rate(fastest),
        .minFrameDuration = duration(fastest),
        .maxFrameDuration = duration(slowest),
    };
}

std::vector<PictureSize> sizesWithin(const V4l2SizeSteps &steps)
{
    std::vector<PictureSize> sizes{
        {static_cast<int>(steps.maxWidth), static_cast<int>(steps.maxHeight)}};
    for (const PictureSize &common : commonSizes) {
        const auto wide = static_cast<std::uint32_t>(common.wide);
        const auto high = static_cast<std::uint32_t>(common.high);
        // The largest size is already first and is not added twice. Limits of 160x120 to 1920x1080
        // in steps of 1 give 1920x1080, 1280x720, 800x600 and 640x480.
        if (common != sizes.front() && onStep(wide, steps.minWidth, steps.maxWidth, steps.stepWidth)
            && onStep(high, steps.minHeight, steps.maxHeight, steps.stepHeight)) {
            sizes.push_back(common);
        }
    }
    return sizes;
}

std::vector<VideoFormat> readV4l2Formats(const std::string &devnode, bool decodesJpeg)
{
    const Node node(devnode);
    if (!node.isOpen()) {
        qCWarning(lcDevices, "%s cannot be read: %s", devnode.c_str(), std::strerror(errno));
        return {};
    }
    std::vector<VideoFormat> formats;
    v4l2_fmtdesc description{};
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (description.index = 0; node.ask(VIDIOC_ENUM_FMT, description); ++description.index) {
        const auto encoding = pictureEncoding(description.pixelformat);
        // An empty rawFormat means JPEG, which is of use only with a decoder. The loop goes on to
        // the next index, as later formats may still fit.
        if (!encoding || (encoding->rawFormat.empty() && !decodesJpeg)) {
            continue;
        }
        for (const PictureSize size : sizesOf(node, description.pixelformat)) {
            // A size for which the driver lists no usable interval is still reported, with an
            // empty list of ranges.
            formats.push_back({size.wide,
                               size.high,
                               description.pixelformat,
                               rangesOf(node, description.pixelformat, size)});
        }
    }
    return formats;
}
