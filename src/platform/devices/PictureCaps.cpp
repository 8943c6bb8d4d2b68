/*
 * Translates V4L2 pixel format codes into GStreamer media types and writes caps text from them.
 * pictureEncoding yields the encoding that pictureCaps then combines with a size and a frame
 * duration. An empty rawFormat marks JPEG and keeps the format field out of the text.
 */
#include "PictureCaps.h"

#include <array>
#include <numeric>
#include <utility>

#include "FourCC.h"

namespace {

// The raw formats that capture devices send, by V4L2 code, with GStreamer's names.
constexpr std::array<std::pair<std::uint32_t, const char *>, 10> rawFormats{{
    {fourCC("YUYV"), "YUY2"},
    {fourCC("UYVY"), "UYVY"},
    {fourCC("YVYU"), "YVYU"},
    {fourCC("NV12"), "NV12"},
    {fourCC("NV21"), "NV21"},
    {fourCC("YU12"), "I420"},
    {fourCC("YV12"), "YV12"},
    {fourCC("RGB3"), "RGB"},
    {fourCC("BGR3"), "BGR"},
    {fourCC("GREY"), "GRAY8"},
}};

} // namespace

std::optional<PictureEncoding> pictureEncoding(std::uint32_t v4l2FourCC)
{
    if (v4l2FourCC == fourCC("MJPG") || v4l2FourCC == fourCC("JPEG")) {
        return PictureEncoding{"image/jpeg", {}};
    }
    for (const auto &[code, name] : rawFormats) {
        if (code == v4l2FourCC) {
            return PictureEncoding{"video/x-raw", name};
        }
    }
    return std::nullopt;
}

std::string
pictureCaps(const PictureEncoding &encoding, int wide, int high, MediaTime frameDuration)
{
    std::string caps = encoding.mediaType;
    if (!encoding.rawFormat.empty()) {
        caps += ",format=" + encoding.rawFormat;
    }
    caps += ",width=" + std::to_string(wide) + ",height=" + std::to_string(high);
    // Without a positive duration the framerate field is left out, so the caps do not restrict the
    // rate.
    if (frameDuration.value > 0 && frameDuration.timescale > 0) {
        // A rate of timescale / value frames a second, in lowest terms as caps want it.
        const std::int64_t divisor =
            std::gcd(frameDuration.value, std::int64_t{frameDuration.timescale});
        // The rate is the duration turned over: value 2 at timescale 60 has divisor 2 and gives
        // 30/1, while 1001 at 30000 stays 30000/1001.
        caps += ",framerate=" + std::to_string(frameDuration.timescale / divisor) + "/"
            + std::to_string(frameDuration.value / divisor);
    }
    return caps;
}
