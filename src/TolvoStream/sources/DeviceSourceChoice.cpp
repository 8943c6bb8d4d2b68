// Which of a device's modes and frame rates the source asks for, and which sound device belongs
// to a video device.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "DeviceSource.h"
#include "core/Text.h"

namespace {

constexpr int widestPicture = 1920;
// With 60 wanted, a range whose highest rate is 60.5 or less counts as not going beyond it.
constexpr double targetRateSlack = 0.5;

// The parts are views into the text, which must outlive them. Empty parts are skipped: ":a::b:"
// gives "a" and "b".
std::vector<std::string_view> nonEmptyParts(std::string_view text)
{
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        const auto colon = text.find(':');
        if (colon != 0) {
            parts.push_back(text.substr(0, colon));
        }
        if (colon == std::string_view::npos) {
            break;
        }
        text.remove_prefix(colon + 1);
    }
    return parts;
}

// Only hexadecimal digits, all of them read.
std::optional<std::uint32_t> hex32(std::string_view text)
{
    std::uint32_t value = 0;
    // Reading stops without an error at the first character that is no digit, so the end is
    // checked as well: "12g" is refused. So is a value beyond 32 bits, such as "100000000".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Knows lower case only, so callers convert first. An empty text passes.
bool allHex(std::string_view text)
{
    return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::int64_t area(const DeviceSource::Mode &mode)
{
    // Widened before the multiplication, so that large sizes do not overflow an int.
    return std::int64_t{mode.wide} * mode.high;
}

} // namespace

// Picks by size and then rate, or the other way round. With a limit of 1080 and 60 wanted,
// 1920x1080 at 30 beats 1280x720 at 60 when sizeFirst is set, and loses otherwise.
std::optional<DeviceSource::Mode> DeviceSource::choose(const std::vector<Mode> &modes,
                                                       int limitHigh,
                                                       int framesPerSecond,
                                                       bool sizeFirst)
{
    std::vector<Mode> kept;
    std::copy_if(modes.begin(), modes.end(), std::back_inserter(kept), [](const Mode &mode) {
        return mode.wide > 0 && mode.high > 0 && mode.fps > 0;
    });
    if (kept.empty()) {
        return std::nullopt;
    }
    std::vector<Mode> fitting;
    std::copy_if(kept.begin(), kept.end(), std::back_inserter(fitting), [&](const Mode &mode) {
        return mode.high <= limitHigh && mode.wide <= widestPicture;
    });
    if (fitting.empty()) {
        // When nothing fits the limits, the smallest picture is taken whatever its rate, so a
        // usable device is not turned away for its size.
        return *std::min_element(kept.begin(), kept.end(), [](const Mode &a, const Mode &b) {
            return area(a) < area(b);
        });
    }

    const double target = framesPerSecond;
    // Rates are compared rounded and capped: with 60 wanted, 59.94, 60 and 120 all count as 60. If
    // the size is equal too, the distance decides, and 60 wins.
    const auto capped = [&](const Mode &mode) {
        return std::min(target, std::round(mode.fps));
    };
    const auto distance = [&](const Mode &mode) {
        return std::abs(mode.fps - target);
    };
    // Gives 1, 0 or -1, so a tie can be told from a loss and passed on to the next criterion.
    const auto compare = [](auto a, auto b) {
        return (a > b) - (a < b);
    };
    // Strictly better only: on a full tie the earlier mode stays.
    const auto better = [&](const Mode &mode, const Mode &best) {
        const int bySize = compare(area(mode), area(best));
        const int byRate = compare(capped(mode), capped(best));
        const int first = sizeFirst ? bySize : byRate;
        const int second = sizeFirst ? byRate : bySize;
        if (first != 0) {
            return first > 0;
        }
        if (second != 0) {
            return second > 0;
        }
        return distance(mode) < distance(best);
    };
    Mode best = fitting.front();
    for (const Mode &mode : fitting) {
        if (better(mode, best)) {
            best = mode;
        }
    }
    return best;
}

// Reads the video ID as "0x", a location of 1 to 8 digits, 4 digits of vendor and 4 of product.
// "0x14200000abcd1234" has location 14200000, vendor abcd and product 1234. The audio ID is
// searched for the location first; the model is the fallback.
bool DeviceSource::sameUSBDevice(std::string_view video,
                                 std::string_view audio,
                                 std::string_view audioModel)
{
    const std::string videoID = asciiLower(video);
    if (!videoID.starts_with("0x")) {
        return false;
    }
    const std::string_view rest = std::string_view(videoID).substr(2);
    if (rest.size() < 9 || rest.size() > 16 || !allHex(rest)) {
        return false;
    }
    const std::optional<std::uint32_t> location = hex32(rest.substr(0, rest.size() - 8));
    if (!location || *location == 0) {
        return false;
    }
    const std::string_view vendor = rest.substr(rest.size() - 8, 4);
    const std::string_view product = rest.substr(rest.size() - 4);

    const std::string audioID = asciiLower(audio);
    for (std::string_view part : nonEmptyParts(audioID)) {
        if (part.starts_with("0x")) {
            part.remove_prefix(2);
        }
        // Compared as numbers, so leading zeros do not matter. Parts shorter than 5 digits are
        // passed over, and one that is not hexadecimal gives nullopt, which never equals the
        // location.
        if (part.size() >= 5 && part.size() <= 8 && hex32(part) == location) {
            return true;
        }
    }

    const std::string model = asciiLower(audioModel);
    if (model.starts_with("appleusbaudioengine:")) {
        const std::vector<std::string_view> parts = nonEmptyParts(model);
        // The last two parts must be vendor and product, in that order. They are compared as text,
        // so leading zeros count here.
        if (parts.size() >= 3 && parts[parts.size() - 2] == vendor && parts.back() == product) {
            return true;
        }
    }
    return false;
}

// With 30 wanted, a range up to 30 gives its own shortest duration, a range of 50 to 60 its
// longest, and a range of 5 to 60 gives 1/30. The wanted rate becomes the timescale, so it must be
// positive.
MediaTime DeviceSource::frameDuration(const FrameRateRange &range, int framesPerSecond)
{
    if (range.maxFrameRate <= framesPerSecond + targetRateSlack) {
        return range.minFrameDuration;
    }
    if (range.minFrameRate > framesPerSecond) {
        return range.maxFrameDuration;
    }
    return {1, framesPerSecond};
}

// A duration of 1001/30000 gives 29.97, rounded to 30. One of 1/50 with 30 wanted is still
// reported as 30, and a duration that is not positive gives the wanted rate instead of a division
// by zero.
int DeviceSource::framesPerSecondOf(MediaTime duration, int framesPerSecond)
{
    if (duration.value <= 0 || duration.timescale <= 0) {
        return framesPerSecond;
    }
    const double rate =
        static_cast<double>(duration.timescale) / static_cast<double>(duration.value);
    return static_cast<int>(std::min<double>(framesPerSecond, std::round(rate)));
}

std::string DeviceSource::refusedSoundText(const SoundFormat &format)
{
    // An infinite or undefined rate becomes 0, because converting it to an integer would be
    // undefined behaviour.
    const double rate = std::isfinite(format.sampleRate) ? std::trunc(format.sampleRate) : 0;
    return std::to_string(static_cast<long long>(rate)) + " Hz, "
        + std::to_string(format.channelsPerFrame) + " channel(s), "
        + std::to_string(format.bitsPerChannel) + " bits";
}

// Devices the system links to the video device come first; comparing IDs is the fallback. The
// first match wins, and without one the start goes on silently.
std::optional<CaptureDeviceInfo> DeviceSource::soundDevice(const CaptureDeviceInfo &video)
{
    for (const CaptureDeviceInfo &linked : m_platform.devices.linkedDevices(video.id)) {
        if (linked.hasSound) {
            return linked;
        }
    }
    for (const CaptureDeviceInfo &sound : m_platform.devices.soundDevices()) {
        if (sameUSBDevice(video.id, sound.id, sound.modelID)) {
            return sound;
        }
    }
    return std::nullopt;
}
