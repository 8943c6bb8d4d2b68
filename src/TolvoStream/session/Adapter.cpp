/*
 * Turns the receiver's periodic numbers into steps of a quality level, where 0 is the top and a
 * higher number is a step down. Each sample is compared with the counts kept from the one before,
 * so samples must arrive in order and once each. A sample is bad, good or neither; runs of bad
 * ones step down, and enough good ones step up.
 */
#include "Adapter.h"

#include <algorithm>

#include "ReceiverStats.h"
#include "SessionTexts.h"
#include "core/Numbers.h"
#include "core/Placeholders.h"

namespace {

constexpr int minimumJudgedFps = 10; // below this, only the buffer can make a sample bad
constexpr double bufferLimitMs = 200;
constexpr double bufferAboveBaselineMs = 90;
constexpr double goodRoundTripBelowMs = 80;
constexpr int badSamplesToStepDown = 2;
constexpr int goodSamplesToStepUp = 6;

// A receiver value counts only when it is a number.
std::optional<double> counted(const Json &receiver, std::string_view key)
{
    return readField<double>(receiver, key).value;
}

// Whole parts are cut toward zero; the car's numbers may be anything.
std::string whole(double value)
{
    return std::to_string(saturatingCast<long long>(value));
}

} // namespace

Adapter::Adapter(int startLevel)
    : level(std::clamp(startLevel, 0, lowestLevel))
{}

std::optional<Adapter::Change>
Adapter::judge(int sentFps, const Json &receiver, double roundTripMs, std::chrono::nanoseconds now)
{
    namespace key = receiverStats;
    namespace text = sessionTexts;
    // An empty report leaves counts and runs untouched.
    if (receiver.empty()) {
        return std::nullopt;
    }
    const double fps = counted(receiver, key::fps).value_or(0);
    const double jitter = counted(receiver, key::jitterBufferMs).value_or(0);
    const double freezes = counted(receiver, key::freezes).value_or(0);
    const double dropped = counted(receiver, key::dropped).value_or(0);
    // The first positive jitter value becomes the baseline, and later samples do not move it.
    if (!baselineBuffer && jitter > 0) {
        baselineBuffer = jitter;
    }
    // The first sample has no growth. Totals that start over give a negative growth, which trips
    // no test below.
    const double freezeGrowth = lastFreezes ? freezes - *lastFreezes : 0;
    const double dropGrowth = lastDropped ? dropped - *lastDropped : 0;
    lastFreezes = freezes;
    lastDropped = dropped;

    std::optional<double> rate;
    const std::optional<double> decoded = counted(receiver, key::decoded);
    const std::optional<double> at = counted(receiver, key::at);
    if (decoded && at) {
        // Times are in milliseconds: 300 to 420 decoded between 10000 and 15000 gives 120 / 5 = 24
        // a second. On a first sample, a standing clock or a falling count the rate stays empty
        // and the rate test is skipped.
        if (lastCount && *at > lastCount->at && *decoded >= lastCount->decoded) {
            rate = (*decoded - lastCount->decoded) / ((*at - lastCount->at) / 1000);
        }
        lastCount = Count{*decoded, *at};
    } else {
        rate = fps;
    }
    const double bufferNow = counted(receiver, key::bufferNowMs).value_or(jitter);
    // A baseline of 60 gives max(200, 150) = 200; one of 150 gives 240.
    const double bufferLimit = baselineBuffer
        ? std::max(bufferLimitMs, *baselineBuffer + bufferAboveBaselineMs)
        : bufferLimitMs;

    std::optional<std::string> reason;
    const bool judgedFps = sentFps >= minimumJudgedFps;
    // The first test that holds supplies the reason. At 30 sent the threshold is 21, so a rate of
    // 20 is bad and 24 is not.
    if (judgedFps && rate && 0.7 * sentFps > *rate) {
        reason = fillIn(text::receiverShows,
                        {{"shown", whole(*rate)}, {"sent", std::to_string(sentFps)}});
    } else if (judgedFps && freezeGrowth >= 2 && 0.9 * sentFps > rate.value_or(fps)) {
        reason = fillIn(text::pictureFroze, {{"count", whole(freezeGrowth)}});
    } else if (judgedFps && dropGrowth > sentFps * 5 * 0.1) {
        // At 30 sent, more than 15 newly dropped frames are needed.
        reason = fillIn(text::receiverDropped, {{"count", whole(dropGrowth)}});
    } else if (bufferNow > bufferLimit) {
        reason = fillIn(text::bufferGrew, {{"milliseconds", whole(bufferNow)}});
    }

    if (reason) {
        good = 0;
        ++bad;
        // At the lowest level bad samples go on counting but change nothing.
        if (bad >= badSamplesToStepDown && level < lowestLevel) {
            bad = 0;
            // Remembers the level being left, before the increment, so that the way back up can be
            // held.
            failedAbove = FailedAbove{level, now};
            ++level;
            return Change{level, std::move(*reason)};
        }
        return std::nullopt;
    }
    bad = 0;
    // With few frames sent, only a known round trip under the limit makes a sample good. Otherwise
    // it still ends a bad run but adds nothing to the good count.
    if (sentFps < minimumJudgedFps && !(roundTripMs > 0 && roundTripMs < goodRoundTripBelowMs)) {
        return std::nullopt;
    }
    ++good;
    if (good < goodSamplesToStepUp || level == 0) {
        return std::nullopt;
    }
    const bool held =
        failedAbove && failedAbove->level == level - 1 && now - failedAbove->at < failedHold;
    // The good count is kept while held, so the first good sample after the hold steps up at once.
    if (held) {
        return std::nullopt;
    }
    good = 0;
    --level;
    return Change{level, std::string(text::steady)};
}
