#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "SoundBlocks.h"
#include "TolvoDisplayKit/ScreenCapture.h"
#include "core/Failure.h"
#include "core/SerialQueue.h"
#include "platform/devices/CaptureDevices.h"

class Clock;

// An external video capture device (an HDMI or USB grabber) as a picture source: lists the
// devices, opens one in the best-fitting picture format, and hands its frames on like the display
// capture does; on request also the sound input of the same USB device, as sound blocks. Made,
// started and stopped on the main thread.
class DeviceSource final : private CaptureOutput
{
public:
    struct Device
    {
        std::string id;
        std::string name;

        friend bool operator==(const Device &, const Device &) = default;
    };

    struct Mode
    {
        int wide = 0;
        int high = 0;
        double fps = 0;

        friend bool operator==(const Mode &, const Mode &) = default;
    };

    struct Opened
    {
        int wide = 0;
        int high = 0;
        int framesPerSecond = 0;
        std::string name;
        std::optional<std::string> sound{};
    };

    class Failure : public ::Failure
    {
    public:
        enum class Kind {
            cannotOpen,
            notConnected,
            notPermitted,
            noPicture,
        };

        static Failure cannotOpen(const std::string &reason);
        static Failure notConnected();
        static Failure notPermitted();
        static Failure noPicture();

        Kind kind() const { return m_kind; }

    private:
        Failure(Kind kind, std::string description);

        Kind m_kind;
    };

    struct Platform
    {
        CaptureDevices &devices;
        const Clock &clock;
    };

    using FrameHandler = std::function<void(const ScreenCapture::Frame &)>;
    using SoundHandler = std::function<void(const SoundBlock &)>;
    using TextHandler = std::function<void(const std::string &)>;

    // The devices present now, in the system's order; opens nothing and asks for no permission.
    static std::vector<Device> available(CaptureDevices &devices);

    // onFrame runs on the queue "app.pendrowel.device.video" and must be safe there.
    DeviceSource(Platform platform, FrameHandler onFrame);
    // Stops the capture; nothing is handed on after this.
    ~DeviceSource() override;

    DeviceSource(const DeviceSource &) = delete;
    DeviceSource &operator=(const DeviceSource &) = delete;

    // Told, on the thread that noticed it, that the capture failed or the device went away.
    // Settable at any time.
    void setOnStopped(TextHandler handler);
    // Told once, on the sound queue, the layout of sound that cannot be used.
    void setOnSoundRefused(TextHandler handler);

    // Throws Failure. framesPerSecond is positive. onSound, when given, receives the device's
    // sound blocks on the queue "app.pendrowel.device.sound". After a failure the caller still
    // calls stop(): what was added to the capture stays until then.
    QCoro::Task<Opened> start(std::string deviceID,
                              int framesPerSecond,
                              int limitHigh,
                              bool sizeFirst,
                              SoundHandler onSound = {});
    // Returns once the capture has stopped and been emptied and every frame and sound block it
    // handed on has been delivered.
    QCoro::Task<> stop();

    static std::optional<Mode>
    choose(const std::vector<Mode> &modes, int limitHigh, int framesPerSecond, bool sizeFirst);
    static bool
    sameUSBDevice(std::string_view video, std::string_view audio, std::string_view audioModel);
    // The frame duration to set for the wanted rate within one of the format's ranges.
    static MediaTime frameDuration(const FrameRateRange &range, int framesPerSecond);
    // The rate that a frame duration gives, never above the wanted one.
    static int framesPerSecondOf(MediaTime duration, int framesPerSecond);
    // What onSoundRefused is told of a sound layout.
    static std::string refusedSoundText(const SoundFormat &format);

private:
    struct Shared;

    std::optional<CaptureDeviceInfo> soundDevice(const CaptureDeviceInfo &video);
    void didOutputVideo(const VideoSample &sample) override;
    void didOutputSound(const SoundSample &sample) override;
    void refuseSound(const SoundFormat &format);

    Platform m_platform;
    FrameHandler m_onFrame;
    std::shared_ptr<Shared> m_shared; // what the observers and the awaited queue work hold
    // Confined to the sound queue.
    SoundHandler m_onSound;
    SoundBlocks m_blocks;
    bool m_soundRefused = false;
    // The queues outlive the capture, which hands work to them until it is gone.
    SerialQueue m_videoQueue{"app.pendrowel.device.video"};
    SerialQueue m_soundQueue{"app.pendrowel.device.sound"};
    std::unique_ptr<CaptureSession> m_session;
};
