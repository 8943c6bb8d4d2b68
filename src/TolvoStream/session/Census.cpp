/*
 * Builds the text from a session's figures in two halves. The computer's half is appended piece by
 * piece, and an optional piece is left out when its text is empty. The car's half is read from the
 * statistics JSON by key, each value passing through one formatter that copes with whatever type
 * arrived. Nothing is kept between calls.
 */
#include "Census.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "ReceiverStats.h"
#include "core/LogText.h"
#include "core/Numbers.h"

namespace {

// A receiver value in its plain text form: a number in its shortest decimal form, a text as it
// is; anything else as compact JSON; "?" when the key is absent. Texts and JSON are from the car,
// so they are made fit for a log line (one line, cut when long).
std::string plain(const Json &receiver, std::string_view key)
{
    const auto found = receiver.find(key);
    if (found == receiver.end()) {
        return "?";
    }
    const Json &value = *found;
    // Integers are taken before the general number test, which they would pass too: dumping them
    // keeps every digit, while a double is exact only up to 2^53.
    if (value.is_number_integer()) {
        return value.dump();
    }
    if (value.is_number()) {
        return formatNumber(value.get<double>());
    }
    if (value.is_string()) {
        return oneLine(value.get<std::string>());
    }
    return oneLine(writeCompact(value));
}

std::string rateAndRoundTrip(double megabits, double roundTripMs)
{
    std::array<char, 128> text{};
    // snprintf returns the length the full text would have had, or a negative number on failure,
    // hence the clamp to 0..127: a rate of 1e200 needs over 200 characters, of which the 127 that
    // fit are kept.
    const int length = std::snprintf(text.data(),
                                     text.size(),
                                     "%.1f Mbps  round trip %.0f ms",
                                     megabits,
                                     roundTripMs);
    return {text.data(), std::size_t(std::clamp<int>(length, 0, int(text.size()) - 1))};
}

std::string carLines(const Json &receiver)
{
    namespace keys = receiverStats;
    const auto has = [&](std::string_view key) {
        return receiver.contains(key);
    };
    const auto v = [&](std::string_view key) {
        return plain(receiver, key);
    };

    std::string lines = "\n        car  " + v(keys::w) + "x" + v(keys::h) + "  " + v(keys::fps)
        + " fps  buffer " + v(keys::jitterBufferMs) + " ms";
    // stampMs wins when both keys came, delayMs stands in for it, and with neither the phrase is
    // left out.
    if (has(keys::stampMs) || has(keys::delayMs)) {
        lines +=
            "  capture to screen " + v(has(keys::stampMs) ? keys::stampMs : keys::delayMs) + " ms";
    }
    lines += "  dropped " + v(keys::dropped) + "  lost " + v(keys::lost) + "  freezes "
        + v(keys::freezes);
    // Either key brings the whole second line, with "?" for the figures that did not come.
    if (has(keys::bufferNowMs) || has(keys::surface)) {
        lines += "\n             buffer now " + v(keys::bufferNowMs) + " ms, aiming for "
            + v(keys::bufferTargetMs) + ", floor " + v(keys::bufferFloorMs) + "  asked by "
            + v(keys::bufferAsk) + "  decode " + v(keys::decodeMs) + " ms  shown on "
            + v(keys::surface);
        if (has(keys::paintMs)) {
            lines += ", paint " + v(keys::paintMs) + " ms";
        }
    }
    return lines;
}

} // namespace

std::string censusLine(const SessionNumbers &numbers)
{
    std::string line = "computer  " + std::to_string(numbers.width) + "x"
        + std::to_string(numbers.height) + "  captured " + std::to_string(numbers.capturedFps)
        + " fps  sent " + std::to_string(numbers.sentFps) + " fps  "
        + rateAndRoundTrip(numbers.megabits, numbers.roundTripMs);
    if (!numbers.path.empty()) {
        line += "  path " + numbers.path;
    }
    if (!numbers.encoder.empty()) {
        line += "  encoder " + numbers.encoder;
    }
    // The text "none" counts as no limit, just like an empty one.
    if (!numbers.limitedBy.empty() && numbers.limitedBy != "none") {
        line += "  limited by " + numbers.limitedBy;
    }
    if (!numbers.steppedDown.empty()) {
        line += "  stepped down: " + numbers.steppedDown;
    }
    if (numbers.moving) {
        line += "  moving: smooth first";
    }
    if (!numbers.verifiedBy.empty()) {
        line += "  verified by " + numbers.verifiedBy;
    }
    // An empty object would otherwise print a car line made of "?" marks.
    if (numbers.receiver.is_object() && !numbers.receiver.empty()) {
        line += carLines(numbers.receiver);
    }
    return line;
}
