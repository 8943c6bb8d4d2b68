// A capture device as a picture source: its start and stop, and the frames and sound it hands
// on from its own queues.
#include "DeviceSource.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "core/Clock.h"
#include "core/MainThread.h"
#include "core/OneShot.h"

namespace {

// The one place for this class's sentences, besides its failures (DeviceSourceFailure.cpp).
constexpr const char *wouldNotAdd = "GStreamer would not add it to a capture";
// These texts end up inside the parentheses of Failure::cannotOpen() or go to the onStopped
// handler, so they are clauses without a capital or a full stop.
constexpr const char *didNotStart = "the capture did not start";
constexpr const char *captureFailed = "the capture failed";
constexpr const char *disconnected = "the capture device was disconnected";

// Runs work on the queue and comes back to the main thread once it is done. False when the
// source went away meanwhile: then the caller must not touch it.
template<class Alive>
QCoro::Task<bool> runOn(SerialQueue &queue, SerialQueue::Work work, std::weak_ptr<Alive> alive)
{
    // The queue is used only before the wait. Afterwards the source that owns it may be gone, so
    // just the weak pointer is looked at.
    OneShot<bool> done;
    queue.post([work = std::move(work), finish = done.trigger()] {
        try {
            work();
        } catch (...) {
            // Ends the wait even when the work throws; otherwise the caller would never resume.
            // The exception stays on the queue and the caller gets the same answer as after a
            // success, which is why start() asks isRunning() afterwards.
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
    // Atomic, because the main thread sets it while the thread that noticed a failure reads it.
    std::atomic<bool> stopping = false;
    std::mutex mutex;
    TextHandler onStopped; // under mutex
    TextHandler onSoundRefused; // under mutex

    // Returns a copy made under the lock, and the caller invokes that copy after the lock is
    // released. A handler can therefore set a new handler without a deadlock on this mutex.
    TextHandler handler(TextHandler Shared::*which)
    {
        std::lock_guard lock(mutex);
        return this->*which;
    }

    // Silent once a stop has begun. It does not set the flag itself, so a runtime error followed
    // by a disconnection can tell the handler twice.
    void stopped(const std::string &reason)
    {
        if (stopping) {
            return;
        }
        if (const TextHandler told = handler(&Shared::onStopped)) {
            told(reason);
        }
    }
};

std::vector<DeviceSource::Device> DeviceSource::available(CaptureDevices &devices)
{
    std::vector<Device> listed;
    for (const CaptureDeviceInfo &device : devices.videoDevices()) {
        listed.push_back({device.id, device.name});
    }
    return listed;
}

// The platform holds references, so the devices and the clock must outlive the source.
DeviceSource::DeviceSource(Platform platform, FrameHandler onFrame)
    : m_platform(platform)
    , m_onFrame(std::move(onFrame))
    , m_shared(std::make_shared<Shared>())
    , m_session(platform.devices.makeSession())
{}

// Reports are silenced first, then the observers are removed, then the session goes. start() and
// stop() post work that holds a bare pointer to the session, so it may be destroyed only behind
// that work on the same queue.
DeviceSource::~DeviceSource()
{
    m_shared->stopping = true;
    m_session->watch({});
    // On the video queue, after a start that may be running the capture there.
    m_videoQueue.postSync([this] { m_session.reset(); });
}

// A report that has already copied the old handler can still call it after this returns.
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
    // Clears what an earlier stop() left behind; otherwise a restarted source would not report
    // failures.
    m_shared->stopping = false;

    const std::optional<CaptureDeviceInfo> device = m_platform.devices.device(deviceID);
    if (!device || !device->connected || !device->hasVideo) {
        throw Failure::notConnected();
    }
    if (!m_platform.devices.requestAccess(MediaKind::video, deviceID)) {
        throw Failure::notPermitted();
    }

    // The pointers lead into the local list of formats, which must stay unchanged until the start
    // ends: the chosen format is still read after the wait.
    struct Candidate
    {
        Mode mode;
        const VideoFormat *format;
        const FrameRateRange *range;
    };

    const std::vector<VideoFormat> formats = m_platform.devices.formats(deviceID);
    std::vector<Candidate> candidates;
    std::vector<Mode> modes;
    // Each frame rate range of a format becomes a candidate of its own, at the range's highest
    // rate. A format with ranges up to 30 and up to 60 gives two.
    for (const VideoFormat &format : formats) {
        for (const FrameRateRange &range : format.ranges) {
            candidates.push_back({{format.wide, format.high, range.maxFrameRate}, &format, &range});
            modes.push_back(candidates.back().mode);
        }
    }
    const std::optional<Mode> chosen = choose(modes, limitHigh, framesPerSecond, sizeFirst);
    // choose() sees only plain modes, so its answer is matched back by value; among equal modes
    // the first is taken. Without a choice nothing matches and the start fails with noPicture.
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
        // The order of the tests matters: access to sound is requested only once a matching device
        // is found, and the input is added only when access is granted.
        if (sound && m_platform.devices.requestAccess(MediaKind::sound, sound->id)
            && m_session->addSound(sound->id, m_soundQueue, *this)) {
            // m_onSound belongs to the sound queue, so it is set there. Waiting for that keeps the
            // reference to the parameter valid and has the handler in place before the capture
            // runs.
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

    const std::weak_ptr<Shared> alive = m_shared;
    // Installed before the capture runs, so that a failure during its start is reported too.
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

    CaptureSession *session = m_session.get();
    const bool ran = co_await runOn(
        m_videoQueue,
        [session] { session->startRunning(); },
        alive);
    if (!ran) {
        // Members must not be touched here; the failure is built from constants alone.
        throw Failure::cannotOpen(didNotStart); // the source is gone
    }
    if (m_session->isRunning()) {
        co_return Opened{
            .wide = candidate->format->wide,
            .high = candidate->format->high,
            .framesPerSecond = framesPerSecondOf(duration, framesPerSecond),
            .name = device->name,
            // Sound that was added but did not start was not opened.
            .sound = m_session->isSoundRunning() ? soundName : std::nullopt,
        };
    }
    // stop() may return with the source already gone, so nothing after it may use a member.
    co_await stop();
    throw Failure::cannotOpen(didNotStart);
}

// Goes through the video queue twice and the sound queue once, and returns early after a wait
// during which the source went away.
QCoro::Task<> DeviceSource::stop()
{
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
    // Cleared on the sound queue, behind the sound already waiting there. Samples that come later
    // find no handler and are dropped.
    co_await runOn(
        m_soundQueue,
        [this] { m_onSound = nullptr; },
        alive);
}

void DeviceSource::didOutputVideo(const VideoSample &sample)
{
    if (!sample.image) {
        return;
    }
    // The frame carries two times: the sample's own presentation time and the host time at which
    // it arrived here.
    m_onFrame(
        ScreenCapture::Frame{sample.image, sample.presentationTime, m_platform.clock.hostTimeNs()});
}

void DeviceSource::didOutputSound(const SoundSample &sample)
{
    if (!m_onSound || !sample.format || !sample.data) {
        return;
    }
    const SoundFormat &format = *sample.format;
    // Samples are copied on without conversion, so the layout must match exactly: sound at 44,100
    // Hz is refused rather than resampled.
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
    // The division rounds down to whole frames of 4 bytes: 10 bytes become 8, which is 4 samples
    // or 2 stereo frames. Fewer than 4 bytes give 0.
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

void DeviceSource::refuseSound(const SoundFormat &format)
{
    if (m_soundRefused) {
        return;
    }
    // Set before the handler is looked up and not reset by a new start. If no handler is set at
    // the first refusal, one set later is not told.
    m_soundRefused = true;
    if (const TextHandler told = m_shared->handler(&Shared::onSoundRefused)) {
        told(refusedSoundText(format));
    }
}
