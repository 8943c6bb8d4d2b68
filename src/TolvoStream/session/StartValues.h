#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/CancelToken.h"
#include "platform/rtc/Rtc.h"

class DeviceSource;
class FrameCounter;
class FrameSource;
class Link;
class Scheduler;
class ScreenCapture;
class SoundDevice;
class VirtualDisplay;

namespace rtc {
class DataChannel;
class PeerConnection;
class VideoSource;
} // namespace rtc

// The working values that the stages of one start hand on to each other, and its waits. Main
// thread only.
struct StartValues
{
    // What the link told the start about the data channel "stats" and the connection.
    struct Channel
    {
        bool open = false;
        bool closed = false; // after it had opened
        bool failed = false; // the connection was reported failed
        // At most one wait's wake-up, run by each of the events above.
        std::function<void()> waiter;

        void changed()
        {
            if (waiter) {
                waiter();
            }
        }

        bool lost() const { return open && (closed || failed); }
    };

    explicit StartValues(CancelToken startToken)
        : token(std::move(startToken))
    {}

    // Sleeps on the continuous clock; throws TaskCancelled once the token is cancelled.
    QCoro::Task<> sleep(Scheduler &main, std::chrono::nanoseconds delay) const;
    // Waits until `wake` is cancelled or `limit` has passed. Cancelling the token ends the wait
    // at once too: the caller clears what it installed, then calls throwIfCancelled().
    QCoro::Task<> waitFor(Scheduler &main, std::chrono::nanoseconds limit, CancelToken wake) const;
    void throwIfCancelled() const;

    // The height a capture device may send at most at a scale: 1080 lines at 2, else 720.
    static int deviceLines(int scale) { return scale == 2 ? 1080 : 720; }

    CancelToken token; // of the task that runs the start
    std::int32_t pixelsWide = 0; // of the picture of the extra display
    std::int32_t pixelsHigh = 0;

    // The start's own references: stop() may let the session's go meanwhile.
    std::shared_ptr<VirtualDisplay> display;
    std::shared_ptr<Link> link;
    std::shared_ptr<rtc::PeerConnection> connection;
    std::shared_ptr<rtc::DataChannel> channel;
    std::shared_ptr<rtc::VideoSource> videoSource;
    std::shared_ptr<FrameSource> frameSource;
    std::shared_ptr<Channel> channelState = std::make_shared<Channel>();
    std::shared_ptr<FrameCounter> oneSecond;
    std::shared_ptr<FrameCounter> fiveSeconds;
    std::shared_ptr<ScreenCapture> capture;
    std::shared_ptr<DeviceSource> device;

    // Made with the factory when sound is wanted; used once a track and a source feed it.
    std::shared_ptr<SoundDevice> soundDevice;
    bool deviceSound = false; // the capture device's own sound goes to the sound device
    bool touch = false; // a pointer injector takes the car's touches

    bool phonePath = false; // the posted offer carried the phone's candidate
    std::string offer; // as read after gathering, without the phone's candidate
    std::string answer; // as the service gave it
};
