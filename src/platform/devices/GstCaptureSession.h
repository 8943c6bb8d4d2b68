#pragma once

#include <memory>
#include <string>

#include "CaptureSession.h"

typedef struct _GstElement GstElement;

namespace devices {

// Where a capture's source elements come from: the machine's devices, or a stand-in.
class GstSources
{
public:
    virtual ~GstSources() = default;

    // A new element that produces the video device's pictures. Throws DeviceError.
    virtual GstElement *makeVideoSource(const std::string &deviceID) = 0;
    // A new element that records the sound device, or null when there is none to make.
    virtual GstElement *makeSoundSource(const std::string &deviceID) = 0;
    // After the video source failed, in these words: whether its device went away. On a
    // streaming thread.
    virtual bool isGone(GstElement *videoSource, const std::string &details) = 0;
};

// GStreamer is set up once per process, on first use.
void initializeGStreamer();

// A capture on GStreamer pipelines: the video source, decoded and converted to NV12, into one
// sink; the sound source, converted to 48 kHz stereo 16-bit, into another. Sound runs in a
// pipeline of its own so that a sound device that fails never ends the picture.
class GstCaptureSession final : public CaptureSession
{
public:
    explicit GstCaptureSession(std::shared_ptr<GstSources> sources);
    ~GstCaptureSession() override;

    GstCaptureSession(const GstCaptureSession &) = delete;
    GstCaptureSession &operator=(const GstCaptureSession &) = delete;

    void makeVideoInput(const std::string &deviceID) override;
    bool addVideo(SerialQueue &queue, CaptureOutput &output) override;
    bool addSound(const std::string &deviceID, SerialQueue &queue, CaptureOutput &output) override;
    void lockDevice() override;
    void setActiveFormat(const VideoFormat &format, MediaTime frameDuration) override;
    void watch(CaptureObserver observer) override;
    void startRunning() override;
    bool isRunning() const override;
    bool isSoundRunning() const override;
    void stopAndEmpty() override;

private:
    struct Shared;
    struct Private;

    std::shared_ptr<Shared> m_shared; // also held by the video pipeline's bus handler
    std::unique_ptr<Private> d;
};

} // namespace devices
