/*
 * Checks both directions of the text protocol with the car: CarMessage::parse with its accessors
 * for what comes in, and sendToCar for what goes out. Incoming text first has to pass as a whole,
 * being an object within the depth and size bounds. After that each key is judged by itself, so a
 * malformed one reads as absent while its neighbours still count. Outgoing messages are written to
 * a recording channel, whose texts are compared byte for byte.
 */
#include <gtest/gtest.h>

#include "TolvoStream/session/CarMessage.h"
#include "TolvoStream/session/SendToCar.h"
#include "core/OutsideBounds.h"
#include "platform/rtc/DataChannel.h"
#include "support/CaseName.h"
#include "support/NestedJson.h"

namespace {

using testCases::PrintTo;
using Sound = CarMessage::Sound;
namespace nested = nestedJson;

// Valid JSON of another type is refused just like broken text. An empty object passes, although it
// holds no known key.
TEST(CarMessage, OnlyAnObjectIsAMessage)
{
    for (const std::string_view data : {"", "not json", "42", "\"text\"", "[]", "null", "{"}) {
        EXPECT_EQ(CarMessage::parse(data), std::nullopt) << data;
    }
    EXPECT_TRUE(CarMessage::parse("{}"));
}

// A statistics message of exactly `bytes` bytes.
std::string statsOfSize(std::size_t bytes)
{
    // The message with an empty text, 24 bytes long, gives the overhead; the rest is filled with
    // "x". For 100 bytes that is 76 of them. `bytes` must not be below 24, or the unsigned
    // subtraction wraps to a huge length.
    const std::string frame = R"({"stats":{"surface":""}})";
    return R"({"stats":{"surface":")" + std::string(bytes - frame.size(), 'x') + R"("}})";
}

struct BoundsCase
{
    std::string name;
    std::string data;
    bool read;
};

class CarMessageBounds : public testing::TestWithParam<BoundsCase>
{};

// Beyond its bounds a message is dropped whole, known keys and all, as if it did not parse.
TEST_P(CarMessageBounds, DropsWholeWhatIsTooDeepOrTooLarge)
{
    EXPECT_EQ(CarMessage::parse(GetParam().data).has_value(), GetParam().read);
}

// The two objects around the arrays count as levels too: 15 arrays make 17 levels and are refused,
// 14 make 16 and pass. The size cases differ by a single byte, which fixes the bound as inclusive.
// The deep unknown key shows that depth counts even where no accessor would look.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    CarMessageBounds,
    testing::Values(
        BoundsCase{"deepStatistics",
                   R"({"stats":{"fps":30,"x":)" + nested::arrays(nested::stackBreakingLevels)
                       + "}}",
                   false},
        BoundsCase{"deepUnknownKeyBesideAKnownOne",
                   R"({"sound":"playing","later":)" + nested::arrays(nested::stackBreakingLevels)
                       + "}",
                   false},
        BoundsCase{"seventeenLevels", R"({"stats":{"surface":)" + nested::arrays(15) + "}}", false},
        BoundsCase{"sixteenLevels", R"({"stats":{"surface":)" + nested::arrays(14) + "}}", true},
        BoundsCase{"atTheSizeBound", statsOfSize(outsideBounds::carMessageMaxBytes), true},
        BoundsCase{"oneByteOver", statsOfSize(outsideBounds::carMessageMaxBytes + 1), false}),
    CaseName());

// What each accessor reads from one message.
struct Read
{
    std::optional<CarMessage::ProofReply> proofReply;
    std::optional<CarMessage::View> view;
    std::optional<Json> stats;
    std::optional<std::vector<std::string>> caps;
    bool bye = false;
    std::optional<Sound> sound;
    std::optional<CarMessage::Touch> touch;
    std::optional<CarMessage::Scroll> scroll;
    std::optional<CarMessage::Pong> pong;

    // Compares all the fields, so a case also fails when an accessor it does not mention reads
    // something. The doubles are compared exactly, which works because the JSON and the
    // expectation spell the same decimal.
    bool operator==(const Read &) const = default;
};

Read readAll(const CarMessage &message)
{
    // Filled by position, so the order here must follow the declarations in Read. A field added to
    // Read needs its accessor here as well, or it stays at its default and is never tested.
    return {message.proofReply(),
            message.view(),
            message.stats(),
            message.caps(),
            message.bye(),
            message.sound(),
            message.touch(),
            message.scroll(),
            message.pong()};
}

struct ReadCase
{
    std::string name;
    std::string data;
    Read read;
};

class CarMessageKeys : public testing::TestWithParam<ReadCase>
{};

TEST_P(CarMessageKeys, ReadsEachKeyInItsFormOnly)
{
    const std::optional<CarMessage> message = CarMessage::parse(GetParam().data);
    // Fatal, because the next line dereferences the message.
    ASSERT_TRUE(message);
    EXPECT_TRUE(readAll(*message) == GetParam().read);
}

// Takes a pointer to a member of Read and sets that one field; the others keep their defaults,
// which means "nothing read". For example, with(&Read::bye, true) expects a goodbye and no other
// key.
Read with(auto field, auto value)
{
    Read read;
    read.*field = value;
    return read;
}

// A "caps" of `entries` texts "c", beside a "sound".
std::string capsMessage(std::size_t entries)
{
    return writeCompact({{"caps", std::vector<std::string>(entries, "c")}, {"sound", "playing"}});
}

// View sizes lose their fraction towards zero: 1279.6 becomes 1279 and -7.9 becomes -7, where
// rounding down would give -8. A list of capabilities with one entry too many is dropped alone and
// the sound beside it still counts, unlike the bounds on depth and size, which drop the message. A
// pong with an unusable clock is still a pong, just without a clock, so the listener can take its
// ping away. The last case expects a reply that is present but holds defaults: the number is not
// taken as a tag.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    CarMessageKeys,
    testing::Values(
        ReadCase{"unknownKeyBesideAKnownOne",
                 R"({"later":1,"sound":"playing"})",
                 with(&Read::sound, Sound::playing)},
        ReadCase{"soundBlocked", R"({"sound":"blocked"})", with(&Read::sound, Sound::blocked)},
        ReadCase{"soundOfAnotherText", R"({"sound":"muted"})", {}},
        ReadCase{"viewFraction",
                 R"({"view":{"w":1279.6,"h":720.9}})",
                 with(&Read::view, CarMessage::View{1279, 720})},
        ReadCase{"viewNegative",
                 R"({"view":{"w":-0.5,"h":-7.9}})",
                 with(&Read::view, CarMessage::View{0, -7})},
        ReadCase{"viewThatIsNoObject", R"({"view":[800,600]})", {}},
        ReadCase{"statsKeptWhole",
                 R"({"stats":{"fps":30,"surface":"video","extra":[1]}})",
                 with(&Read::stats, Json{{"fps", 30}, {"surface", "video"}, {"extra", {1}}})},
        ReadCase{"statsThatAreNoObject", R"({"stats":5})", {}},
        ReadCase{"caps",
                 R"({"caps":["h264","touch"]})",
                 with(&Read::caps, std::vector<std::string>{"h264", "touch"})},
        ReadCase{"capsWithANumber", R"({"caps":["h264",2]})", {}},
        ReadCase{"capsAtTheirBound",
                 capsMessage(outsideBounds::capsMaxEntries),
                 [] {
                     // Two fields are expected here and with() sets one, so the second is added by
                     // hand.
                     Read read = with(&Read::sound, Sound::playing);
                     read.caps = std::vector<std::string>(outsideBounds::capsMaxEntries, "c");
                     return read;
                 }()},
        ReadCase{"capsOverTheirBoundBesideAKnownKey",
                 capsMessage(outsideBounds::capsMaxEntries + 1),
                 with(&Read::sound, Sound::playing)},
        ReadCase{"byeWhateverItsValue", R"({"bye":false})", with(&Read::bye, true)},
        ReadCase{"touch",
                 R"({"touch":{"t":"down","x":0.25,"y":1}})",
                 with(&Read::touch, CarMessage::Touch{TouchKind::down, 0.25, 1})},
        ReadCase{"touchOfAnotherKind", R"({"touch":{"t":"tap","x":0.25,"y":1}})", {}},
        ReadCase{"touchWithTextX", R"({"touch":{"t":"down","x":"0.25","y":1}})", {}},
        ReadCase{"touchWithoutKind", R"({"touch":{"x":0.25,"y":1}})", {}},
        ReadCase{"scroll",
                 R"({"scroll":{"dx":-0.1,"dy":0.2}})",
                 with(&Read::scroll, CarMessage::Scroll{-0.1, 0.2})},
        ReadCase{"scrollWithoutDy", R"({"scroll":{"dx":-0.1}})", {}},
        ReadCase{"pongWithItsClock",
                 R"({"pong":"7","ct":1767225600123.5})",
                 with(&Read::pong, CarMessage::Pong{"7", 1767225600123.5})},
        ReadCase{"pongWithTextClock",
                 R"({"pong":"7","ct":"now"})",
                 with(&Read::pong, CarMessage::Pong{"7", std::nullopt})},
        ReadCase{"pongThatIsANumber", R"({"pong":7,"ct":1})", {}},
        ReadCase{"proofTagThatIsNoTextBesideRefusal",
                 R"({"authOk":5,"authNo":true})",
                 with(&Read::proofReply, CarMessage::ProofReply{})}),
    CaseName());

// A channel that records what is sent on it.
class RecordingChannel final : public rtc::DataChannel
{
public:
    // The state is fixed for the channel's life, so each state under test needs a channel of its
    // own.
    explicit RecordingChannel(rtc::DataChannelState state)
        : m_state(state)
    {}

    std::string label() const override { return "stats"; }

    rtc::DataChannelState state() const override { return m_state; }

    bool sendText(std::string_view utf8) override
    {
        // Copies the text, since the view need not stay valid after the call.
        sent.emplace_back(utf8);
        // Always reports success, so a false from sendToCar in these tests does not come from the
        // channel refusing the text.
        return true;
    }

    void setObserver(rtc::DataChannelObserver *) override {}

    void close() override {}

    std::vector<std::string> sent;

private:
    rtc::DataChannelState m_state;
};

TEST(SendToCar, SendsOneKeyAsCompactTextOnAnOpenChannel)
{
    RecordingChannel channel(rtc::DataChannelState::open);
    EXPECT_TRUE(sendToCar(&channel, ToCar::auth, Json::array({"dGFn", "b3RoZXI="})));
    EXPECT_TRUE(sendToCar(&channel, ToCar::offset, -9985));
    EXPECT_TRUE(sendToCar(&channel, ToCar::hello, "Studio \"Mac\""));
    // Each call yields one object with a single key and no spaces. The array keeps its order, the
    // number stays a number and the quotes inside the name are escaped.
    EXPECT_EQ(channel.sent,
              (std::vector<std::string>{R"({"auth":["dGFn","b3RoZXI="]})",
                                        R"({"offset":-9985})",
                                        R"({"hello":"Studio \"Mac\""})"}));
}

TEST(SendToCar, DropsWhatCannotGoOut)
{
    // Connecting counts as not open too: the message is dropped and reported with false, and
    // nothing reaches the channel to be sent later.
    for (const auto state : {rtc::DataChannelState::connecting,
                             rtc::DataChannelState::closing,
                             rtc::DataChannelState::closed}) {
        RecordingChannel channel(state);
        EXPECT_FALSE(sendToCar(&channel, ToCar::bye, true));
        EXPECT_TRUE(channel.sent.empty());
    }
    // A missing channel is an ordinary failure for sendToCar, so callers need no null check of
    // their own.
    EXPECT_FALSE(sendToCar(nullptr, ToCar::bye, true));

    RecordingChannel open(rtc::DataChannelState::open);
    // 0xC3 opens a two-byte sequence whose second byte is missing. The channel is open, so the
    // text alone is the reason for the refusal, which must come back as false and not as an
    // exception from the JSON writer.
    EXPECT_FALSE(sendToCar(&open, ToCar::hello, "\xC3")); // not UTF-8
    EXPECT_TRUE(open.sent.empty());
}

} // namespace
