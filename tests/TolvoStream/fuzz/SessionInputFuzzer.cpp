// libFuzzer target for what the session reads from outside: the car's messages on the data
// channel, the receiver statistics the ladder judges, and the helpers that read and change
// session descriptions. The first byte picks the reader; the rest is its input. Built only by
// scripts/fuzz.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "TolvoStream/session/Adapter.h"
#include "TolvoStream/session/CarMessage.h"
#include "TolvoStream/session/Census.h"
#include "TolvoStream/session/ReceiverStats.h"
#include "TolvoStream/start/PhoneHub.h"
#include "TolvoStream/start/SdpCandidates.h"
#include "TolvoStream/start/Verification.h"
#include "core/Lines.h"
#include "core/LogText.h"
#include "core/OutsideBounds.h"
#include "platform/defaults/UserDefaults.h"

namespace {

void require(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

const UserDefaults &defaults()
{
    static const auto made = UserDefaults::inMemory();
    return *made;
}

void readCarMessage(std::string_view data)
{
    const std::optional<CarMessage> message = CarMessage::parse(data);
    if (!message) {
        return;
    }
    require(message->object().is_object());
    if (const auto reply = message->proofReply(); reply && reply->tag) {
        require(message->object().at("authOk").is_string());
    }
    message->view();
    if (const std::optional<Json> stats = message->stats()) {
        require(stats->is_object());
        // What the census line shows of the car is at most one cut text per key it reads.
        SessionNumbers numbers;
        numbers.receiver = *stats;
        const std::size_t carTextBytes = receiverStats::all.size() * outsideBounds::logTextMaxBytes;
        require(censusLine(numbers).size() < censusLine(SessionNumbers{}).size() + carTextBytes);
    }
    if (const auto caps = message->caps()) {
        require(caps->size() <= outsideBounds::capsMaxEntries);
        for (const std::string &capability : *caps) {
            require(oneLine(capability).size() <= outsideBounds::logTextMaxBytes);
        }
    }
    message->bye();
    message->sound();
    message->touch();
    message->scroll();
    message->pong();
}

// The statistics of one sample, judged twice so that the differences are taken too.
void judgeStatistics(std::string_view data)
{
    const std::optional<CarMessage> message = CarMessage::parse(data);
    if (!message) {
        return;
    }
    Adapter adapter(1);
    for (int sample = 0; sample < 3; ++sample) {
        const auto change = adapter.judge(sample == 0 ? 30 : 8,
                                          message->object(),
                                          40,
                                          std::chrono::seconds(5 * sample));
        require(adapter.level >= 0 && adapter.level <= Adapter::lowestLevel);
        require(!change || change->level == adapter.level);
    }
}

// The offer keeps every line and gains one in its first media section, or stays as it was.
void offerPhonePath(std::string_view sdp)
{
    const std::string offered = PhoneHub::offering(sdp, defaults());
    const std::vector<std::string> before = splitOn(sdp, "\r\n");
    const std::vector<std::string> after = splitOn(offered, "\r\n");
    const bool hasMedia =
        std::ranges::any_of(before, [](const std::string &line) { return line.starts_with("m="); });
    if (!hasMedia) {
        require(offered == sdp);
        return;
    }
    require(after.size() == before.size() + 1);
    const auto added = std::ranges::mismatch(before, after).in2;
    require(added->starts_with("a=candidate:4747 1 udp 2130706431 198.51.100.1 47800 "));
    std::vector<std::string> rest = after;
    rest.erase(rest.begin() + (added - after.begin()));
    require(rest == before);
    if (const auto mid = PhoneHub::mid(sdp)) {
        require(mid->find("\r\n") == std::string::npos);
    }
}

// An offer and an answer, split at the first NUL byte.
void verify(std::string_view input)
{
    const std::size_t split = input.find('\0');
    const std::string_view offer = input.substr(0, split);
    const std::string_view answer =
        split == std::string_view::npos ? input : input.substr(split + 1);
    const Bytes secret(verification::secretSize, 0x5A);
    const auto tag = verification::authTag(secret, verification::Role::car, offer, answer);
    const auto number = verification::checkNumber(offer, answer);
    require(tag.has_value() == number.has_value());
    require(!tag || tag->size() == 44);
    require(!number || (number->size() == 7 && (*number)[3] == ' '));
    sdpCandidates::typeCounts(input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char *>(data + 1), size - 1);
    switch (data[0] % 4) {
    case 0:
        readCarMessage(input);
        break;
    case 1:
        judgeStatistics(input);
        break;
    case 2:
        offerPhonePath(input);
        break;
    case 3:
        verify(input);
        break;
    }
    return 0;
}
