/*
 * Turns three inputs into settings of one video sender: the ladder's rung, the motion verdict and
 * the soft start's share. Each change reads the sender's current parameters, alters its own fields
 * and writes them back, so the others' settings survive. The bitrate is shared ground: rung and
 * share are multiplied, and whichever changes, the other's present value goes in. begin() must
 * come first, since without a sender changes are dropped silently.
 */
#include "PictureControl.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "SessionTexts.h"
#include "core/Placeholders.h"
#include "platform/rtc/MediaTracks.h"

namespace {

constexpr double softFloor = 0.4; // the share of the bitrate while the picture is still
constexpr double softStepUp = 0.2; // added each second while it moves
// A share this close to its aim counts as there, which keeps softStep() from writing the same
// bitrate every second.
constexpr double softTolerance = 0.01;
// What a capture device sends at most on the ladder's lowest rung.
constexpr int deviceLowestRungFramesPerSecond = 30;

} // namespace

PictureControl::PictureControl(const SessionOptions &options,
                               std::function<void(std::string_view)> log)
    : m_options(options)
    , m_log(std::move(log))
    , m_adapting(options.adapt)
{}

void PictureControl::begin(std::shared_ptr<rtc::RtpSender> sender)
{
    // The low share needs followMotion as well: without it second() returns before softStep(), and
    // the share would stay at the floor for the whole run.
    m_soft = m_options.followMotion && m_options.softStart ? softFloor : 1.0;
    rtc::RtpParameters parameters = sender->parameters();
    if (!parameters.encodings.empty()) {
        rtc::Encoding &encoding = parameters.encodings.front();
        // With 10 megabits and a share of 0.4 this is 4,000,000 bits per second.
        encoding.maxBitrateBps = std::int64_t(std::trunc(m_options.megabits * m_soft * 1'000'000));
        encoding.maxFramerate = m_options.framesPerSecond;
    }
    parameters.degradationPreference = rtc::DegradationPreference::maintainResolution;
    sender->setParameters(parameters);
    m_sender = std::move(sender);
    m_adapter = Adapter(m_options.startLevel);
    m_motion = MotionProfile{};
}

std::optional<bool> PictureControl::second(int captured)
{
    if (!m_options.followMotion) {
        return std::nullopt;
    }
    std::optional<bool> followed = m_motion.judge(captured, m_options.framesPerSecond);
    // Without a sender the verdict is withheld from the caller, though m_motion has already taken
    // it.
    if (followed && !follow(*followed)) {
        followed.reset();
    }
    // Runs after the motion was judged, so the share starts to rise in the same second as the
    // verdict.
    if (m_options.softStart) {
        softStep();
    }
    return followed;
}

void PictureControl::judge(int sentFps,
                           const Json &receiver,
                           double roundTripMs,
                           std::chrono::nanoseconds now)
{
    if (!m_adapting) {
        return;
    }
    if (const std::optional<Adapter::Change> change =
            m_adapter.judge(sentFps, receiver, roundTripMs, now)) {
        apply(*change);
    }
}

void PictureControl::restartLadder(int level, std::string_view reason)
{
    m_adapter = Adapter(level);
    // The level is read back from the new adapter, so the sender gets the rung the ladder really
    // stands on. This applies even while adaptation is off.
    apply({m_adapter.level, std::string(reason)});
}

int PictureControl::frameRate(int level) const
{
    if (m_options.source.isDisplay()) {
        return std::min(Adapter::ladder[std::size_t(level)].maxFramesPerSecond,
                        m_options.framesPerSecond);
    }
    // A source that is not a display keeps its configured rate on the other rungs; on the lowest,
    // 60 becomes 30 and 24 stays 24.
    if (level == Adapter::lowestLevel) {
        return std::min(m_options.framesPerSecond, deviceLowestRungFramesPerSecond);
    }
    return m_options.framesPerSecond;
}

std::int64_t PictureControl::bitrateBps(int level, double soft) const
{
    const double fraction = Adapter::ladder[std::size_t(level)].bitrateFraction;
    // The share is a parameter because softStep() needs the bitrate for its target before m_soft
    // holds it.
    return std::int64_t(std::trunc(fraction * m_options.megabits * soft * 1'000'000));
}

void PictureControl::apply(const Adapter::Change &change)
{
    if (!m_sender) {
        return;
    }
    const Adapter::Rung &rung = Adapter::ladder[std::size_t(change.level)];
    const int framesPerSecond = frameRate(change.level);
    rtc::RtpParameters parameters = m_sender->parameters();
    if (!parameters.encodings.empty()) {
        rtc::Encoding &encoding = parameters.encodings.front();
        encoding.scaleResolutionDownBy = rung.scaleDown;
        encoding.maxFramerate = framesPerSecond;
        // Includes the current share, so a change of rung during a soft start does not jump to the
        // rung's full bitrate.
        encoding.maxBitrateBps = bitrateBps(change.level, m_soft);
    }
    m_sender->setParameters(parameters);
    m_log(m_options.source.isDisplay()
              ? fillIn(sessionTexts::automatic, {{"reason", change.reason}, {"level", rung.name}})
              : fillIn(sessionTexts::automaticAtFrameRate,
                       {{"reason", change.reason},
                        {"level", rung.name},
                        {"fps", std::to_string(framesPerSecond)}}));
}

bool PictureControl::follow(bool moving)
{
    if (!m_sender) {
        return false;
    }
    rtc::RtpParameters parameters = m_sender->parameters();
    parameters.degradationPreference = moving ? rtc::DegradationPreference::maintainFramerate
                                              : rtc::DegradationPreference::maintainResolution;
    m_sender->setParameters(parameters);
    m_log(moving ? sessionTexts::motionMoving : sessionTexts::motionSettled);
    return true;
}

void PictureControl::softStep()
{
    double target = softFloor;
    if (m_motion.moving) {
        // While the picture moves the share climbs 0.4, 0.6, 0.8, 1.0, one step a second; once it
        // settles, the target is the floor at once, without steps down.
        target = m_soft <= softFloor ? softFloor + softStepUp : std::min(m_soft + softStepUp, 1.0);
    }
    if (std::abs(target - m_soft) <= softTolerance || !m_sender) {
        return;
    }
    rtc::RtpParameters parameters = m_sender->parameters();
    if (!parameters.encodings.empty()) {
        parameters.encodings.front().maxBitrateBps = bitrateBps(m_adapter.level, target);
    }
    m_sender->setParameters(parameters);
    // The steps between are not logged. Full is logged once, as the next call finds the target
    // reached and returns above.
    if (target >= 1) {
        m_log(sessionTexts::softStartFull);
    } else if (target < m_soft) {
        m_log(sessionTexts::softStartHolding);
    }
    // Stored last: the test for a falling share compares against the old value.
    m_soft = target;
}
