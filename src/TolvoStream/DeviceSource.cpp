/*
 * Opens a capture device, picks one of its picture formats, and hands pictures and 48 kHz stereo
 * sound to two handlers. start checks the device, chooses a mode, fills the capture session and
 * runs it on the video queue; stop empties it there and then clears the sound handler on the sound
 * queue. Between those steps runOn brings control back to the main thread and tells whether the
 * source still lives. Shared is both that sign of life and the home of the stopping flag and the
 * text handlers, which observers reach without holding the source.
 */
#include "DeviceSource.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/Clock.h"
#include "core/MainThread.h"
#include "core/OneShot.h"
#include "core/Text.h"

namespace {

// Wider modes are taken only when no mode fits both this and the height limit.
constexpr int widestPicture = 1920;
// Half a frame a second: when 30 is asked for, a range that tops out at 30.3 still runs at its own
// shortest duration.
constexpr double targetRateSlack = 0.5;

// The one place for this class's sentences, besides the failures below.
constexpr const char *wouldNotAdd = "macOS would not add it to a capture";
// A fragment without capital or full stop, because cannotOpen sets it in parentheses inside its
// own sentence.
constexpr const char *didNotStart = "the capture did not start";
// Stands in for a runtime error that brings no text of its own. Like the next one, it reaches the
// onStopped handler as it stands.
constexpr const char *captureFailed = "the capture failed";
constexpr const char *disconnected = "the capture device was disconnected";

// The views point into text, which must outlive them. Empty parts are dropped: "a::b:" gives "a"
// and "b".
std::vector<std::string_view> nonEmptyParts(std::string_view text)
{
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        const auto colon = text.find(':');
        if (colon != 0) {
            parts.push_back(text.substr(0, colon));
        }
        // The last part has no colon behind it. Going on would add 1 to npos, which wraps to 0,
        // and the loop would never end.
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
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // from_chars stops at the first character that is no digit and reports a value beyond 32 bits
    // as an error, so "12g" and "100000000" both give none.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Knows lower case only, so the text has to go through asciiLower first. An empty text passes; the
// caller checks the length.
bool allHex(std::string_view text)
{
    return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Widened before the multiplication, so that large sides cannot overflow 32 bits.
std::int64_t area(const DeviceSource::Mode &mode)
{
    return std::int64_t{mode.wide} * mode.high;
}

// Runs work on the queue and comes back to the main thread once it is done. False when the
// source went away meanwhile: then the caller must not touch it.
template<class Alive>
QCoro::Task<bool> runOn(SerialQueue &queue, SerialQueue::Work work, std::weak_ptr<Alive> alive)
{
    OneShot<bool> done;
    queue.post([work = std::move(work), finish = done.trigger()] {
        try {
            work();
        } catch (...) {
            // Work that throws wakes the waiter too, or the waiter would never resume. The result
            // is still true then, which is why start asks the session itself whether it runs.
            postToMain([finish] { finish(true); });
            throw;
        }
        postToMain([finish] { finish(true); });
    });
    co_await done.wait();
    co_return !alive.expired();
}

} // namespace

// Held strongly by the source alone; observers and awaited work hold it weakly.
struct DeviceSource::Shared
{
    std::atomic<bool> stopping = false;
    std::mutex mutex;
    TextHandler onStopped; // under mutex
    TextHandler onSoundRefused; // under mutex

    // Returns a copy, so that the caller runs it after the lock is released. Called under the
    // lock, a handler that sets a new handler would lock the same mutex twice.
    TextHandler handler(TextHandler Shared::*which)
    {
        std::lock_guard lock(mutex);
        return this->*which;
    }

    void stopped(const std::string &reason)
    {
        // Errors and disconnections that arrive during a wanted stop are not news to the owner.
        if (stopping) {
            return;
        }
        if (const TextHandler told = handler(&Shared::onStopped)) {
            told(reason);
        }
    }
};

// The leading :: reaches the base class; a plain Failure in here would mean this class.
DeviceSource::Failure::Failure(Kind kind, std::string description)
    : ::Failure(std::move(description))
    , m_kind(kind)
{}

// The reason lands in the middle of the sentence: "The capture device could not be opened (the
// capture did not start)."
DeviceSource::Failure DeviceSource::Failure::cannotOpen(const std::string &reason)
{
    return {Kind::cannotOpen, "The capture device could not be opened (" + reason + ")."};
}

DeviceSource::Failure DeviceSource::Failure::notConnected()
{
    return {Kind::notConnected,
            "The capture device is not connected. Plug it in, or choose the extra display under "
            "Settings, Display."};
}

DeviceSource::Failure DeviceSource::Failure::notPermitted()
{
    return {Kind::notPermitted,
            "Pendrowel Display is not allowed to use capture devices. Allow it in System "
            "Settings, Privacy & Security, Camera, then start again."};
}

// Thrown when no mode has a positive size and rate. Modes that are merely too large do not lead
// here, since choose falls back to the smallest.
DeviceSource::Failure DeviceSource::Failure::noPicture()
{
    return {Kind::noPicture, "The capture device has no picture format this can send."};
}

std::vector<DeviceSource::Device> DeviceSource::available(CaptureDevices &devices)
{
    std::vector<Device> listed;
    for (const CaptureDeviceInfo &device : devices.videoDevices()) {
        listed.push_back({device.id, device.name});
    }
    return listed;
}

DeviceSource::DeviceSource(Platform platform, FrameHandler onFrame)
    : m_platform(platform)
    , m_onFrame(std::move(onFrame))
    , m_shared(std::make_shared<Shared>())
    , m_session(platform.devices.makeSession())
{}

DeviceSource::~DeviceSource()
{
    // Set before the observers are removed, so that one already on its way finds the flag and
    // stays quiet.
    m_shared->stopping = true;
    m_session->watch({});
    // On the video queue, after a start that may be running the capture there.
    m_videoQueue.postSync([this] { m_session.reset(); });
}

// The lock allows a change while the capture runs. A report that has already copied the old
// handler still calls that one.
void DeviceSource::setOnStopped(TextHandler handler)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->onStopped = std::move(handler);
}

void DeviceSource::setOnSoundRefused(TextHandler handler)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->onSoundRefused = std::move(handler);
}

QCoro::Task<DeviceSource::Opened> DeviceSource::start(std::string deviceID,
                                                      int framesPerSecond,
                                                      int limitHigh,
                                                      bool sizeFirst,
                                                      SoundHandler onSound)
{
    // After an earlier stop the flag is still set and would silence every report of this run.
    m_shared->stopping = false;

    const std::optional<CaptureDeviceInfo> device = m_platform.devices.device(deviceID);
    if (!device || !device->connected || !device->hasVideo) {
        throw Failure::notConnected();
    }
    if (!m_platform.devices.requestAccess(MediaKind::video, deviceID)) {
        throw Failure::notPermitted();
    }

    struct Candidate
    {
        Mode mode;
        // Both pointers lead into formats, which stays unchanged in the coroutine's frame, so they
        // hold across the waits below.
        const VideoFormat *format;
        const FrameRateRange *range;
    };

    const std::vector<VideoFormat> formats = m_platform.devices.formats(deviceID);
    std::vector<Candidate> candidates;
    std::vector<Mode> modes;
    for (const VideoFormat &format : formats) {
        for (const FrameRateRange &range : format.ranges) {
            // Each rate range makes a candidate of its own, judged by its highest rate; a format
            // with two ranges appears twice.
            candidates.push_back({{format.wide, format.high, range.maxFrameRate}, &format, &range});
            modes.push_back(candidates.back().mode);
        }
    }
    const std::optional<Mode> chosen = choose(modes, limitHigh, framesPerSecond, sizeFirst);
    // chosen is a copy of one of these modes, so exact comparison finds it, and the first of equal
    // ones wins. With nothing chosen no candidate matches.
    const auto candidate = std::find_if(candidates.begin(), candidates.end(), [&](const auto &c) {
        return chosen && c.mode == *chosen;
    });
    if (candidate == candidates.end()) {
        throw Failure::noPicture();
    }

    try {
        m_session->makeVideoInput(deviceID);
    } catch (const DeviceError &error) {
        throw Failure::cannotOpen(error.description());
    }
    if (!m_session->addVideo(m_videoQueue, *this)) {
        throw Failure::cannotOpen(wouldNotAdd);
    }

    // Sound never fails a start: without it, the start goes on silently.
    std::optional<std::string> soundName;
    if (onSound) {
        const std::optional<CaptureDeviceInfo> sound = soundDevice(*device);
        if (sound && m_platform.devices.requestAccess(MediaKind::sound, sound->id)
            && m_session->addSound(sound->id, m_soundQueue, *this)) {
            // didOutputSound reads the handler on the sound queue, so it is set there. Waiting for
            // the queue keeps the reference to onSound valid.
            m_soundQueue.postSync([this, &onSound] { m_onSound = std::move(onSound); });
            soundName = sound->name;
        }
    }

    try {
        m_session->lockDevice();
    } catch (const DeviceError &error) {
        throw Failure::cannotOpen(error.description());
    }
    const MediaTime duration = frameDuration(*candidate->range, framesPerSecond);
    m_session->setActiveFormat(*candidate->format, duration);

    // The observers hold Shared weakly and lock it only for one report, so they never keep it
    // alive between reports. They are in place before the capture runs, so that an early error is
    // heard.
    const std::weak_ptr<Shared> alive = m_shared;
    m_session->watch({
        .runtimeError =
            [alive](const std::optional<std::string> &error) {
                if (const auto shared = alive.lock()) {
                    shared->stopped(error.value_or(captureFailed));
                }
            },
        .disconnected =
            [alive] {
                if (const auto shared = alive.lock()) {
                    shared->stopped(disconnected);
                }
            },
    });

    // The work takes the bare session pointer, not this. The destructor frees the session on the
    // same queue, behind work already posted, so the pointer is still good when the work runs.
    CaptureSession *session = m_session.get();
    const bool ran = co_await runOn(
        m_videoQueue,
        [session] { session->startRunning(); },
        alive);
    if (!ran) {
        throw Failure::cannotOpen(didNotStart); // the source is gone
    }
    if (m_session->isRunning()) {
        // The rate reported comes from the duration that was set, so it can be lower than the one
        // asked for.
        co_return Opened{
            .wide = candidate->format->wide,
            .high = candidate->format->high,
            .framesPerSecond = framesPerSecondOf(duration, framesPerSecond),
            .name = device->name,
            // Sound that was added but did not start was not opened.
            .sound = m_session->isSoundRunning() ? soundName : std::nullopt,
        };
    }
    // The source may go away during this wait too; the throw after it touches no member.
    co_await stop();
    throw Failure::cannotOpen(didNotStart);
}

QCoro::Task<> DeviceSource::stop()
{
    // The flag and the observers come first, so that the stop itself is not reported. After each
    // wait the source may be gone, and the next step is taken only if it is not.
    m_shared->stopping = true;
    m_session->watch({});
    const std::weak_ptr<Shared> alive = m_shared;
    CaptureSession *session = m_session.get();
    const bool stopped = co_await runOn(
        m_videoQueue,
        [session] { session->stopAndEmpty(); },
        alive);
    if (!stopped) {
        co_return;
    }
    // What the capture handed on while it stopped is still queued behind that.
    const bool emptied = co_await runOn(
        m_videoQueue,
        [] {},
        alive);
    if (!emptied) {
        co_return;
    }
    // Cleared on the queue that calls it, so it cannot vanish between the check and the call in
    // didOutputSound.
    co_await runOn(
        m_soundQueue,
        [this] { m_onSound = nullptr; },
        alive);
}

// sizeFirst decides which of size and rate counts first. With 1920x1080 at 30 and 1280x720 at 60,
// a limit of 1080 and a target of 60, it picks the 1080 mode when set and the 720 mode when not.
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
        // Nothing fits, so the smallest picture is taken whatever its rate: of 3840x2160 and
        // 2560x1440 under a limit of 1080, the second.
        return *std::min_element(kept.begin(), kept.end(), [](const Mode &a, const Mode &b) {
            return area(a) < area(b);
        });
    }

    const double target = framesPerSecond;
    // Rates beyond the target earn nothing, and rounding makes 59.94 as good as 60. At equal size
    // and a target of 60, modes of 59.94 and 120 tie here, and distance then prefers 59.94 (0.06
    // against 60).
    const auto capped = [&](const Mode &mode) {
        return std::min(target, std::round(mode.fps));
    };
    const auto distance = [&](const Mode &mode) {
        return std::abs(mode.fps - target);
    };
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

// Reads the video ID as 0x, a location of one to eight digits, then four digits each of vendor and
// product: "0x1420000abcd1234" gives 1420000, abcd and 1234. The sound device matches by location
// or, failing that, by the end of its model ID.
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
        // Compared as numbers, so "01420000" equals "1420000". Parts under five digits are passed
        // over, as they could match a short location by chance.
        if (part.size() >= 5 && part.size() <= 8 && hex32(part) == location) {
            return true;
        }
    }

    const std::string model = asciiLower(audioModel);
    if (model.starts_with("appleusbaudioengine:")) {
        const std::vector<std::string_view> parts = nonEmptyParts(model);
        // Vendor and product must be the last two parts, compared as text, so leading zeros count.
        if (parts.size() >= 3 && parts[parts.size() - 2] == vendor && parts.back() == product) {
            return true;
        }
    }
    return false;
}

// A range that ends at or near the wanted rate gives its own shortest duration, and one that
// starts above it gives its longest. Only a rate inside the range becomes 1/framesPerSecond: 30 in
// a range of 5 to 60 gives 1/30.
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

// Rounded and never above the rate asked for: 1001/60000 is 59.94 and gives 60. A duration without
// a positive value and timescale falls back to the asked rate, which also avoids dividing by zero.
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
    // Converting an infinity or NaN to an integer is undefined, so such a rate is written as 0.
    const double rate = std::isfinite(format.sampleRate) ? std::trunc(format.sampleRate) : 0;
    return std::to_string(static_cast<long long>(rate)) + " Hz, "
        + std::to_string(format.channelsPerFrame) + " channel(s), "
        + std::to_string(format.bitsPerChannel) + " bits";
}

// A device the system itself links to the video device goes before one matched by its USB
// identifiers. None means the start goes on without sound.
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

void DeviceSource::didOutputVideo(const VideoSample &sample)
{
    if (!sample.image) {
        return;
    }
    m_onFrame(
        ScreenCapture::Frame{sample.image, sample.presentationTime, m_platform.clock.hostTimeNs()});
}

void DeviceSource::didOutputSound(const SoundSample &sample)
{
    if (!m_onSound || !sample.format || !sample.data) {
        return;
    }
    const SoundFormat &format = *sample.format;
    // The bytes are copied below without conversion, so only interleaved 16-bit integer stereo at
    // 48 kHz in little-endian order will do.
    const bool usable = format.formatID == SoundFormat::linearPCM && format.sampleRate == 48'000
        && format.channelsPerFrame == 2 && format.bitsPerChannel == 16
        && (format.formatFlags
            & (SoundFormat::isFloat | SoundFormat::isBigEndian | SoundFormat::isNonInterleaved))
            == 0;
    if (!usable) {
        refuseSound(format);
        return;
    }
    // Whole stereo frames only: half a frame would swap left and right from then on.
    constexpr std::size_t frameBytes = 2 * sizeof(std::int16_t);
    // The division drops the remainder: 1023 bytes become 255 frames, 1020 bytes, 510 samples.
    const std::size_t bytes = sample.data->size() / frameBytes * frameBytes;
    if (bytes == 0) {
        return;
    }
    std::vector<std::int16_t> samples(bytes / sizeof(std::int16_t));
    std::memcpy(samples.data(), sample.data->data(), bytes);
    for (const SoundBlock &block : m_blocks.add(samples)) {
        m_onSound(block);
    }
}

// Each buffer of an unusable format comes here, so the flag lets only the first one be told.
void DeviceSource::refuseSound(const SoundFormat &format)
{
    if (m_soundRefused) {
        return;
    }
    m_soundRefused = true;
    if (const TextHandler told = m_shared->handler(&Shared::onSoundRefused)) {
        told(refusedSoundText(format));
    }
}
