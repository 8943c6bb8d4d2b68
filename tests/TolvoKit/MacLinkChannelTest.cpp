/*
 * Checks how the linked devices' channel derives its key and mailbox names, and how notes are
 * sealed, opened and refused. The path runs from a link key to a channel key, and from that to
 * three mailbox names and to the sealed notes. Sealing and opening are checked against each other,
 * and also against plain AES-GCM with the same additional data, which lets a test read the JSON as
 * sent or seal JSON that the channel would never write. Opening answers with no note on each
 * refusal tested here, while sealing under a key of the wrong size throws.
 */
#include <numeric>

#include <gtest/gtest.h>

#include "TolvoKit/MacLinkChannel.h"
#include "core/Base64.h"
#include "core/Json.h"
#include "platform/crypto/AesGcm.h"
#include "platform/crypto/Hex.h"
#include "platform/crypto/Random.h"
#include "support/CaseName.h"
#include "support/NestedJson.h"

namespace {

using namespace std::chrono_literals;
using MacLink::Channel::Note;

// 2026-01-01T00:00:00.123456789Z: the fraction of a millisecond is cut off when sealing.
const SystemTime sealedAt =
    SystemTime(std::chrono::sys_days(std::chrono::year(2026) / 1 / 1)) + 123456789ns;
// Midnight is 1767225600 seconds after the epoch, and 123456789 ns add 123 whole milliseconds.
constexpr std::int64_t sealedAtMs = 1767225600123;

// Bytes 0 to 31, a fixed key, so that the derived values can be compared with constants.
Bytes countingKey()
{
    Bytes key(32);
    std::iota(key.begin(), key.end(), std::uint8_t{0});
    return key;
}

// A note as a peer would seal it, whatever its JSON says.
std::string sealJson(ByteView channel, const std::string &json)
{
    return base64Encode(
        crypto::aesGcm::seal(channel, asBytes(json), asBytes(MacLink::Channel::noteAad)));
}

// Goes around Channel::open to show the JSON inside, including which keys are absent. The text
// must be valid base64, as the decoded value is dereferenced unchecked.
Json openJson(ByteView channel, const std::string &sealed)
{
    return Json::parse(toText(
        crypto::aesGcm::open(channel, *base64Decode(sealed), asBytes(MacLink::Channel::noteAad))));
}

// The derivations pin the frozen labels: a change would cut every linked phone off.
TEST(MacLinkChannelKeys, DeriveFromTheFrozenLabels)
{
    // The mailboxes below are derived from this channel key and not from the link key, so a
    // changed key label would change all four values.
    const Bytes channel = MacLink::Channel::key(countingKey());
    EXPECT_EQ(channel, fromHex("65aec0c9b451aaca3b9aae891cdf4ef0547f7d5cca39bd7ca124d6a82c469c10"));
    EXPECT_EQ(MacLink::Channel::mailbox(channel), "olP0-upD_wkvQqCLSxnuPw");
    EXPECT_EQ(MacLink::Channel::namesMailbox(channel), "xrD0sz4In3OSajquKnteCw");
    EXPECT_EQ(MacLink::Channel::statusMailbox(channel), "GU8WZvTj2pPylXXuF9DxSA");
}

// The key's length is not checked: even an empty key names its mailboxes (HKDF of empty input
// keying material, made with Python's hmac module).
TEST(MacLinkChannelKeys, AnEmptyKeyStillHasMailboxes)
{
    EXPECT_EQ(MacLink::Channel::mailbox({}), "Fj3XgK-XPr1i2bQW48rZgA");
    EXPECT_EQ(MacLink::Channel::namesMailbox({}), "7qU2Btmh2L5FhmgMI1vjtw");
    EXPECT_EQ(MacLink::Channel::statusMailbox({}), "L08hLhlKE8u0MKhQqVn0wA");
}

TEST(MacLinkChannelKeys, MailboxesAreDistinctStableAndPerKey)
{
    const Bytes channel = crypto::randomBytes(32);
    const Bytes other = crypto::randomBytes(32);
    const std::string ids[] = {MacLink::Channel::mailbox(channel),
                               MacLink::Channel::namesMailbox(channel),
                               MacLink::Channel::statusMailbox(channel)};
    for (const std::string &mailbox : ids) {
        // Sixteen bytes make 22 base64 characters when the padding is dropped. The next check
        // keeps out the characters that have a meaning in a URL.
        EXPECT_EQ(mailbox.size(), 22u);
        EXPECT_EQ(mailbox.find_first_of("=+/"), std::string::npos) << mailbox;
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_NE(ids[0], ids[2]);
    // The same key must give the same name each time, or the two sides would look in different
    // places.
    EXPECT_EQ(MacLink::Channel::mailbox(channel), ids[0]);
    EXPECT_NE(MacLink::Channel::mailbox(other), ids[0]);
    EXPECT_NE(MacLink::Channel::statusMailbox(other), ids[2]);
}

class ChannelNote : public testing::Test
{
protected:
    // Each test gets a fresh random key, since the fixture is built anew for every test.
    Bytes channel = crypto::randomBytes(32);
};

TEST_F(ChannelNote, ComesBackAsSealed)
{
    const MacLink::Names names = {{"car-a", "Family car"}};
    const std::vector<std::string> screens = {"car-a", "car-b"};
    const std::string sealed = MacLink::Channel::seal("names", channel, names, screens, sealedAt);

    // Opened at the moment of sealing, so the narrow window of one second is enough.
    const std::optional<Note> note = MacLink::Channel::open(sealed, channel, sealedAt, 1);
    ASSERT_NE(note, std::nullopt);
    EXPECT_EQ(note->nonce.size(), 22u);
    // The nonce is random, so it is taken over from the note itself; only its length is checked,
    // above.
    EXPECT_EQ(note,
              (Note{.v = 1,
                    .kind = "names",
                    .at = sealedAtMs,
                    .nonce = note->nonce,
                    .names = names,
                    .screens = screens}));
}

TEST_F(ChannelNote, EverySealingHasItsOwnNonce)
{
    // The braces stand for no names and no screens, not for empty ones.
    const std::string first = MacLink::Channel::seal("start", channel, {}, {}, sealedAt);
    const std::string second = MacLink::Channel::seal("start", channel, {}, {}, sealedAt);
    EXPECT_NE(first, second);
    // The sealed texts could differ through the encryption's own nonce alone. This looks inside
    // and shows that the note's nonce differs too.
    EXPECT_NE(MacLink::Channel::open(first, channel, sealedAt, 1)->nonce,
              MacLink::Channel::open(second, channel, sealedAt, 1)->nonce);
}

TEST_F(ChannelNote, NoneAndEmptyAreDifferentOnTheWire)
{
    const std::string none =
        MacLink::Channel::seal("start", channel, std::nullopt, std::nullopt, sealedAt);
    const std::string empty = MacLink::Channel::seal("names",
                                                     channel,
                                                     MacLink::Names{},
                                                     std::vector<std::string>{},
                                                     sealedAt);

    // A missing value leaves its key out of the JSON, while an empty one is written as {} or [].
    // Opening keeps the two apart, so a reader can tell "nothing said" from "no names left".
    const Json noneJson = openJson(channel, none);
    EXPECT_FALSE(noneJson.contains("names"));
    EXPECT_FALSE(noneJson.contains("screens"));
    EXPECT_EQ(noneJson["v"], 1);
    EXPECT_EQ(noneJson["kind"], "start");
    EXPECT_EQ(noneJson["at"], sealedAtMs);
    EXPECT_EQ(openJson(channel, empty)["names"], Json::object());
    EXPECT_EQ(openJson(channel, empty)["screens"], Json::array());

    const std::optional<Note> opened = MacLink::Channel::open(empty, channel, sealedAt, 1);
    ASSERT_NE(opened, std::nullopt);
    EXPECT_EQ(opened->names, MacLink::Names{});
    EXPECT_EQ(opened->screens, std::vector<std::string>{});
    EXPECT_EQ(MacLink::Channel::open(none, channel, sealedAt, 1)->names, std::nullopt);
}

TEST_F(ChannelNote, KeysOfAnotherSizeAreRefused)
{
    for (const std::size_t size : {31u, 33u}) {
        // The note below is sealed under 32 bytes of the same value, so a 33-byte key that was
        // merely cut to length would open it.
        const Bytes wrong(size, 1);
        try {
            MacLink::Channel::seal("start", wrong, {}, {}, sealedAt);
            ADD_FAILURE() << "sealed under a key of " << size << " bytes";
        } catch (const MacLink::Failure &failure) {
            EXPECT_EQ(failure, MacLink::Failure(MacLink::Failure::Case::badKey));
        }
        const std::string sealed =
            sealJson(Bytes(32, 1), R"({"v":1,"kind":"start","at":0,"nonce":"n"})");
        // The note's time is 0 and it is opened at the epoch, so its age cannot be the reason for
        // the refusal.
        EXPECT_EQ(MacLink::Channel::open(sealed, wrong, SystemTime(), 1), std::nullopt);
    }
}

TEST_F(ChannelNote, OpensOnlyUnderItsOwnKeyAndUnchanged)
{
    const std::string sealed = MacLink::Channel::seal("start", channel, {}, {}, sealedAt);
    Bytes box = *base64Decode(sealed);
    // One changed bit in the last byte is enough to fail the authentication.
    box.back() ^= 0x80;

    EXPECT_EQ(MacLink::Channel::open(sealed, crypto::randomBytes(32), sealedAt, 1), std::nullopt);
    EXPECT_EQ(MacLink::Channel::open(base64Encode(box), channel, sealedAt, 1), std::nullopt);
    // Twenty characters are still valid base64 but decode to 15 bytes, fewer than the 16 of a GCM
    // tag. The length has to be handled before decrypting.
    EXPECT_EQ(MacLink::Channel::open(sealed.substr(0, 20), channel, sealedAt, 1), std::nullopt);
    // The decoding is strict: even a line end after the text is refused.
    EXPECT_EQ(MacLink::Channel::open(sealed + "\n", channel, sealedAt, 1), std::nullopt);
}

struct AgeCase
{
    std::string name;
    std::chrono::nanoseconds openedAfter; // negative: the note lies in the future
    bool accepted;
};

class NoteAge : public ChannelNote, public testing::WithParamInterface<AgeCase>
{};

TEST_P(NoteAge, IsJudgedWithinTheWindowOnEitherSide)
{
    // A whole second, so that nothing is cut off when sealing and the note's age is exactly
    // openedAfter.
    const SystemTime at = SystemTime(std::chrono::sys_days(std::chrono::year(2026) / 1 / 1));
    const std::string sealed = MacLink::Channel::seal("start", channel, {}, {}, at);
    const auto note = MacLink::Channel::open(sealed, channel, at + GetParam().openedAfter, 90);
    EXPECT_EQ(note.has_value(), GetParam().accepted);
}

// The window is 90 seconds and its limit belongs to it. Half a millisecond more is already too
// old, so the age is not cut to whole milliseconds before the comparison. A note from the future
// is measured the same way: 60 seconds ahead is accepted, 90.001 is not.
INSTANTIATE_TEST_SUITE_P(Cases,
                         NoteAge,
                         testing::Values(AgeCase{"atTheLimit", 90'000ms, true},
                                         AgeCase{"oneMillisecondPast", 90'001ms, false},
                                         AgeCase{"halfAMillisecondPast", 90'000'500us, false},
                                         AgeCase{"sixtySecondsAhead", -60'000ms, true},
                                         AgeCase{"pastTheLimitAhead", -90'001ms, false}),
                         CaseName());

struct NoteJsonCase
{
    std::string name;
    std::string json;
    // Whether a note comes back at all; its content is not compared.
    bool opens;
};

class NoteReading : public ChannelNote, public testing::WithParamInterface<NoteJsonCase>
{};

TEST_P(NoteReading, OpensOnlyAVersionOneNoteOfTheRightTypes)
{
    // Sealed correctly and with an age of zero, so only the JSON can decide.
    const auto note =
        MacLink::Channel::open(sealJson(channel, GetParam().json), channel, SystemTime(), 1);
    EXPECT_EQ(note.has_value(), GetParam().opens) << GetParam().json;
}

// Null counts as absent for names and screens, unknown keys are passed over, and the kind is not
// checked against a list: "x" opens. The version must be 1 and the time a whole number. The deeply
// nested case must be refused as well, rather than followed until the stack runs out.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    NoteReading,
    testing::Values(
        NoteJsonCase{"minimal", R"({"v":1,"kind":"start","at":0,"nonce":"n"})", true},
        NoteJsonCase{"nullsAndOtherKeys",
                     R"({"v":1,"kind":"x","at":0,"nonce":"n","names":null,"screens":null,"y":2})",
                     true},
        NoteJsonCase{"versionTwo", R"({"v":2,"kind":"start","at":0,"nonce":"n"})", false},
        NoteJsonCase{"noNonce", R"({"v":1,"kind":"start","at":0})", false},
        NoteJsonCase{"noKind", R"({"v":1,"at":0,"nonce":"n"})", false},
        NoteJsonCase{"fractionalTime", R"({"v":1,"kind":"start","at":0.5,"nonce":"n"})", false},
        NoteJsonCase{"nameNotText",
                     R"({"v":1,"kind":"names","at":0,"nonce":"n","names":{"a":1}})",
                     false},
        NoteJsonCase{"screensNotAList",
                     R"({"v":1,"kind":"names","at":0,"nonce":"n","screens":"a"})",
                     false},
        NoteJsonCase{"screenNotText",
                     R"({"v":1,"kind":"names","at":0,"nonce":"n","screens":[1]})",
                     false},
        NoteJsonCase{"screensNestedTooDeep",
                     R"({"v":1,"kind":"names","at":0,"nonce":"n","screens":["a",)"
                         + nestedJson::arrays(nestedJson::stackBreakingLevels) + "]}",
                     false},
        NoteJsonCase{"notAnObject", R"([1,"start",0,"n"])", false},
        NoteJsonCase{"notJson", "start", false}),
    CaseName());

} // namespace
