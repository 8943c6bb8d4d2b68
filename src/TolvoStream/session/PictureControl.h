#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "Adapter.h"
#include "MotionProfile.h"
#include "SessionOptions.h"
#include "core/Json.h"

namespace rtc {
class RtpSender;
}

// What the picture sent to the car is held to: the ladder's rung, the motion's preference of
// smooth or sharp, and the soft start's share of the bitrate, all put onto the first encoding of
// the video sender. Main thread only; tells what it changes through its log.
class PictureControl
{
public:
    // The options must outlive the control.
    PictureControl(const SessionOptions &options, std::function<void(std::string_view)> log);

    // A run's sender: the full bitrate limit at the soft start's first share, the frame rate
    // asked of the capture, the picture kept sharp; the ladder at the options' first rung and
    // the motion at rest.
    void begin(std::shared_ptr<rtc::RtpSender> sender);

    // The run ended: nothing is set any more.
    void end() { m_sender.reset(); }

    // One second of the live session with `captured` frames: the motion judged and followed,
    // then the soft start's step. The motion's new verdict, when the sender follows it.
    std::optional<bool> second(int captured);
    // One statistics reading judged by the ladder while adaptation runs; a new rung is applied.
    void judge(int sentFps, const Json &receiver, double roundTripMs, std::chrono::nanoseconds now);

    // Puts the rung of `change` onto the sender and says why.
    void apply(const Adapter::Change &change);
    // Prefers the frame rate while the picture moves and the sharpness while it is still; false,
    // and nothing said, without a sender.
    bool follow(bool moving);
    // The soft start's share one step nearer to its aim: all of it while the picture moves, its
    // floor while it is still.
    void softStep();

    // The owner's setting: whether adaptation runs, and the rung to go on from (clamped).
    void setAdapting(bool on) { m_adapting = on; }

    void restartLadder(int level, std::string_view reason);

    int level() const { return m_adapter.level; }

    double soft() const { return m_soft; }

    bool moving() const { return m_motion.moving; }

private:
    int frameRate(int level) const;
    std::int64_t bitrateBps(int level, double soft) const;

    const SessionOptions &m_options;
    std::function<void(std::string_view)> m_log;
    std::shared_ptr<rtc::RtpSender> m_sender;
    Adapter m_adapter;
    MotionProfile m_motion;
    double m_soft = 1.0;
    bool m_adapting = true;
};
