/*
 * Simulates capture hardware whose devices and faults the test sets. A Session logs its steps into
 * the owning SimCaptureDevices and stores there where samples go, whether it runs and who observes
 * it. The emit functions then push samples through the stored queues, and the post functions call
 * the latest observer. m_mutex guards that shared state and is released before an output or
 * observer is called.
 */
#include "SimCaptureDevices.h"

#include <thread>

#include "core/SerialQueue.h"

// Has no state of its own, so sessions made by the same simulator share one: a second session's
// addVideo replaces the first one's output.
class SimCaptureDevices::Session final : public CaptureSession
{
public:
    explicit Session(SimCaptureDevices &sim)
        : m_sim(sim)
    {}

    void makeVideoInput(const std::string &deviceID) override
    {
        // Logged before the fault is checked, so a failed attempt still appears among the steps.
        m_sim.record("input " + deviceID);
        if (m_sim.faults.inputFails) {
            throw DeviceError(*m_sim.faults.inputFails);
        }
    }

    bool addVideo(SerialQueue &queue, CaptureOutput &output) override
    {
        m_sim.record("add video");
        if (m_sim.faults.refusesVideo) {
            return false;
        }
        // record() locks m_mutex itself, so it has to be called before this lock is taken.
        std::lock_guard lock(m_sim.m_mutex);
        m_sim.m_video = {&queue, &output};
        return true;
    }

    bool addSound(const std::string &deviceID, SerialQueue &queue, CaptureOutput &output) override
    {
        m_sim.record("add sound " + deviceID);
        if (m_sim.faults.refusesSound) {
            return false;
        }
        std::lock_guard lock(m_sim.m_mutex);
        m_sim.m_sound = {&queue, &output};
        return true;
    }

    void lockDevice() override
    {
        m_sim.record("lock");
        if (m_sim.faults.lockFails) {
            throw DeviceError(*m_sim.faults.lockFails);
        }
    }

    void setActiveFormat(const VideoFormat &format, MediaTime frameDuration) override
    {
        // A step reads like "format 1920x1080 1/30": the size, then the frame duration as value
        // over timescale.
        m_sim.record("format " + std::to_string(format.wide) + "x" + std::to_string(format.high)
                     + " " + std::to_string(frameDuration.value) + "/"
                     + std::to_string(frameDuration.timescale));
    }

    void watch(CaptureObserver observer) override
    {
        std::lock_guard lock(m_sim.m_mutex);
        // An observer with no handlers is neither logged nor stored, so the previous one keeps
        // receiving events. The step is pushed directly because the lock that record() would take
        // is already held.
        if (observer.runtimeError || observer.disconnected) {
            m_sim.m_steps.push_back("watch");
            m_sim.m_latestObserver = std::move(observer);
        }
    }

    void startRunning() override
    {
        m_sim.record("start");
        std::lock_guard lock(m_sim.m_mutex);
        m_sim.m_running = m_sim.faults.startsRunning;
        // Sound runs only if addSound succeeded since the last stop and the faults let it start;
        // it does not depend on whether video runs.
        m_sim.m_soundRunning = m_sim.m_sound.output != nullptr && m_sim.faults.soundStarts;
    }

    bool isRunning() const override
    {
        std::lock_guard lock(m_sim.m_mutex);
        return m_sim.m_running;
    }

    bool isSoundRunning() const override
    {
        std::lock_guard lock(m_sim.m_mutex);
        return m_sim.m_soundRunning;
    }

    void stopAndEmpty() override
    {
        m_sim.record("stop");
        std::lock_guard lock(m_sim.m_mutex);
        m_sim.m_running = false;
        m_sim.m_soundRunning = false;
        // With the outputs cleared, later emit calls do nothing. The observer is left in place and
        // can still be called.
        m_sim.m_video = {};
        m_sim.m_sound = {};
    }

private:
    SimCaptureDevices &m_sim;
};

SimCaptureDevices::SimCaptureDevices() = default;

SimCaptureDevices::~SimCaptureDevices() = default;

std::vector<std::string> SimCaptureDevices::steps() const
{
    std::lock_guard lock(m_mutex);
    return m_steps;
}

bool SimCaptureDevices::running() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

void SimCaptureDevices::emitVideo(const VideoSample &sample)
{
    Output video;
    {
        // Copied under the lock and used after it is released, because the output may call back
        // into the session, for instance isRunning(), which takes m_mutex.
        std::lock_guard lock(m_mutex);
        video = m_video;
    }
    if (video.queue) {
        // The lambda borrows sample and video, which relies on postSync returning only once it has
        // run.
        video.queue->postSync([&] { video.output->didOutputVideo(sample); });
    }
}

void SimCaptureDevices::emitSound(const SoundSample &sample)
{
    Output sound;
    {
        std::lock_guard lock(m_mutex);
        sound = m_sound;
    }
    // No queue means sound was never added, was refused or has been stopped, and the sample is
    // dropped.
    if (sound.queue) {
        sound.queue->postSync([&] { sound.output->didOutputSound(sample); });
    }
}

void SimCaptureDevices::postRuntimeError(const std::optional<std::string> &error)
{
    CaptureObserver observer;
    {
        std::lock_guard lock(m_mutex);
        observer = m_latestObserver;
    }
    // The observer is called on a thread other than the caller's, and join() makes sure it has
    // finished on return, which also keeps the captured references valid. An exception leaving the
    // observer would end the process.
    std::thread([&] {
        if (observer.runtimeError) {
            observer.runtimeError(error);
        }
    }).join();
}

void SimCaptureDevices::postDisconnect()
{
    CaptureObserver observer;
    {
        std::lock_guard lock(m_mutex);
        observer = m_latestObserver;
    }
    // Same thread and join as for a runtime error, so the effects of the handler are in place when
    // this returns.
    std::thread([&] {
        if (observer.disconnected) {
            observer.disconnected();
        }
    }).join();
}

std::vector<CaptureDeviceInfo> SimCaptureDevices::videoDevices()
{
    std::vector<CaptureDeviceInfo> listed;
    for (const Device &device : devices) {
        if (device.info.hasVideo) {
            listed.push_back(device.info);
        }
    }
    return listed;
}

std::optional<CaptureDeviceInfo> SimCaptureDevices::device(const std::string &id)
{
    const Device *found = find(id);
    return found ? std::optional(found->info) : std::nullopt;
}

bool SimCaptureDevices::requestAccess(MediaKind kind, const std::string &deviceID)
{
    record(std::string(kind == MediaKind::video ? "access video " : "access sound ") + deviceID);
    // Refusal goes by device id alone, so a refused device is refused for video and sound alike.
    return !refusedAccess.contains(deviceID);
}

std::vector<VideoFormat> SimCaptureDevices::formats(const std::string &deviceID)
{
    const Device *found = find(deviceID);
    return found ? found->formats : std::vector<VideoFormat>{};
}

std::vector<CaptureDeviceInfo> SimCaptureDevices::linkedDevices(const std::string &videoID)
{
    std::vector<CaptureDeviceInfo> linked;
    if (const Device *video = find(videoID)) {
        for (const std::string &id : video->linked) {
            // Linked ids that match no device are skipped.
            if (const Device *other = find(id)) {
                linked.push_back(other->info);
            }
        }
    }
    return linked;
}

std::vector<CaptureDeviceInfo> SimCaptureDevices::soundDevices()
{
    std::vector<CaptureDeviceInfo> listed;
    for (const Device &device : devices) {
        if (device.info.hasSound) {
            listed.push_back(device.info);
        }
    }
    return listed;
}

std::unique_ptr<CaptureSession> SimCaptureDevices::makeSession()
{
    // The session refers back to this object, which must outlive it.
    return std::make_unique<Session>(*this);
}

void SimCaptureDevices::record(std::string step)
{
    std::lock_guard lock(m_mutex);
    m_steps.push_back(std::move(step));
}

// Gives the first device with this id, or null. The pointer leads into devices, so it must not be
// kept across a change to that list.
const SimCaptureDevices::Device *SimCaptureDevices::find(const std::string &id) const
{
    for (const Device &device : devices) {
        if (device.info.id == id) {
            return &device;
        }
    }
    return nullptr;
}
