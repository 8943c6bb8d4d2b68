#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/devices/CaptureDevices.h"

// Capture devices in memory: a scripted device list, refusals of access and of each step of a
// start, a record of the steps taken, and samples and events that a test sends through the
// session it made.
class SimCaptureDevices final : public CaptureDevices
{
public:
    struct Device
    {
        CaptureDeviceInfo info;
        std::vector<VideoFormat> formats{};
        std::vector<std::string> linked{}; // ids of the devices the system links to it
    };

    struct Faults
    {
        std::optional<std::string> inputFails{};
        bool refusesVideo = false;
        bool refusesSound = false;
        std::optional<std::string> lockFails{};
        bool startsRunning = true;
        bool soundStarts = true; // the sound added, if any, starts with the capture
    };

    SimCaptureDevices();
    ~SimCaptureDevices() override;

    // Video and sound devices, in the system's order.
    std::vector<Device> devices;
    std::set<std::string> refusedAccess;
    Faults faults;

    // The steps taken so far: "access video <id>", "access sound <id>", "input <id>",
    // "add video", "add sound <id>", "lock", "format <w>x<h> <value>/<timescale>", "watch",
    // "start", "stop".
    std::vector<std::string> steps() const;
    bool running() const;

    // Hands the sample to the queue of the output added last and waits until it ran.
    void emitVideo(const VideoSample &sample);
    void emitSound(const SoundSample &sample);
    // The system reports from a thread of its own, to the latest observer it was given: as a
    // report under way while the observer is being removed would.
    void postRuntimeError(const std::optional<std::string> &error);
    void postDisconnect();

    std::vector<CaptureDeviceInfo> videoDevices() override;
    std::optional<CaptureDeviceInfo> device(const std::string &id) override;
    bool requestAccess(MediaKind kind, const std::string &deviceID) override;
    std::vector<VideoFormat> formats(const std::string &deviceID) override;
    std::vector<CaptureDeviceInfo> linkedDevices(const std::string &videoID) override;
    std::vector<CaptureDeviceInfo> soundDevices() override;
    std::unique_ptr<CaptureSession> makeSession() override;

private:
    class Session;

    struct Output
    {
        SerialQueue *queue = nullptr;
        CaptureOutput *output = nullptr;
    };

    void record(std::string step);
    const Device *find(const std::string &id) const;

    mutable std::mutex m_mutex;
    std::vector<std::string> m_steps;
    bool m_running = false;
    bool m_soundRunning = false;
    Output m_video;
    Output m_sound;
    CaptureObserver m_latestObserver;
};
