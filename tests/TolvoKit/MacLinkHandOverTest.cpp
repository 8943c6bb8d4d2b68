/*
 * Plays both ends of the hand-over: the phone seals screen secrets and names for the Mac's
 * one-time key, and the Mac opens them with its private key and the link id. Both ends must arrive
 * at the same check number and channel key. Most tests go through seal() and open(); those that
 * need a payload seal() would not write encrypt their own text with detail::sealBytes. The rest
 * covers what open() refuses, the limit of twenty entries, and the exact JSON and check numbers
 * that other peers depend on.
 */
#include <cstdio>
#include <numeric>

#include <gtest/gtest.h>

#include "TolvoKit/HandOverBox.h"
#include "TolvoKit/MacLink.h"
#include "core/Base64.h"
#include "core/Json.h"
#include "platform/crypto/Hex.h"
#include "platform/crypto/X25519.h"
#include "support/CaseName.h"
#include "support/NestedJson.h"

namespace {

using crypto::X25519PrivateKey;

// Fixed down to the second, because the payload's text form of it is compared below.
const SystemTime sentAt = SystemTime(std::chrono::sys_days(std::chrono::year(2025) / 3 / 1))
    + std::chrono::hours(8) + std::chrono::minutes(5) + std::chrono::seconds(9);

Bytes secret(std::uint8_t fill, std::size_t size = 32)
{
    return Bytes(size, fill);
}

// The Mac's one-time key and link id, and the phone's reading of its link text.
class HandOver : public testing::Test
{
protected:
    MacLink::Opened openWith(const MacLink::Sealed &sealed) const
    {
        return MacLink::open(sealed.eph, sealed.sealed, id, mac);
    }

    // Uses the request as it is at the time of the call, so a test can change the Mac's key first.
    MacLink::Sealed sealScreens(const MacLink::Secrets &screens, const MacLink::Names &names = {})
    {
        return MacLink::seal(screens, names, request, sentAt, phone);
    }

    // A payload that seal() would never write, sealed the way seal() seals.
    MacLink::Sealed sealText(const std::string &payload)
    {
        return MacLink::detail::sealBytes(asBytes(payload), request, phone);
    }

    X25519PrivateKey mac = X25519PrivateKey::generate();
    X25519PrivateKey phone = X25519PrivateKey::generate();
    std::string id = MacLink::newID();
    // Must stay below the id and the Mac's key, since members are set up in the order they are
    // declared and this one reads both. It holds only the public half, which is all the phone ever
    // gets.
    MacLink::Request request{id, mac.publicKey(), "Studio Mac"};
};

TEST_F(HandOver, BothSidesAgreeOnScreensNamesCheckNumberAndChannel)
{
    const MacLink::Secrets screens = {{"car-b", secret(2)},
                                      {"car-a", secret(1)},
                                      {"car-c", secret(3)}};
    // One name with space around it, one with nothing to show, and one for a screen that is not
    // handed over.
    const MacLink::Names names = {{"car-a", "  Family car\n"},
                                  {"car-b", "\x01\t "},
                                  {"not-handed-over", "Boat"}};

    const MacLink::Sealed sealed = sealScreens(screens, names);
    const MacLink::Opened opened = openWith(sealed);

    EXPECT_EQ(opened.screens, screens);
    // Only the first name arrives, trimmed. What is left empty after trimming counts as no name,
    // and a name without its screen is not sent.
    EXPECT_EQ(opened.names, (MacLink::Names{{"car-a", "Family car"}}));
    EXPECT_EQ(opened.checkNumber, sealed.checkNumber);
    EXPECT_EQ(opened.channel, sealed.channel);
    EXPECT_EQ(opened.channel.size(), 32u);
    EXPECT_EQ(sealed.eph, base64Encode(phone.publicKey()));
    // A public key of 32 bytes gives 44 base64 characters, padding included.
    EXPECT_EQ(sealed.eph.size(), 44u);
}

TEST_F(HandOver, NoScreensStillGiveACheckNumberAndAChannel)
{
    const MacLink::Sealed sealed = sealScreens({});
    const MacLink::Opened opened = openWith(sealed);
    EXPECT_TRUE(opened.screens.empty());
    EXPECT_TRUE(opened.names.empty());
    // Both values come from the key agreement and not from the screens, so an empty hand-over
    // still links the devices.
    EXPECT_EQ(opened.checkNumber, sealed.checkNumber);
    EXPECT_EQ(opened.channel, sealed.channel);
}

TEST_F(HandOver, OnlyTheMacOfTheLinkCanOpenIt)
{
    const MacLink::Sealed sealed = sealScreens({{"car", secret(7)}});
    const X25519PrivateKey otherMac = X25519PrivateKey::generate();
    Bytes box = *base64Decode(sealed.sealed);
    // Changes a single bit in the middle of the box, leaving its length and the base64 form valid.
    box[box.size() / 2] ^= 0x01;

    // The Mac's key is the right one here, so the failure shows that the link id is bound into the
    // sealing as well.
    EXPECT_ANY_THROW(MacLink::open(sealed.eph, sealed.sealed, MacLink::newID(), mac))
        << "another id";
    EXPECT_ANY_THROW(MacLink::open(sealed.eph, sealed.sealed, id, otherMac)) << "another key";
    EXPECT_ANY_THROW(MacLink::open(sealed.eph, base64Encode(box), id, mac)) << "a flipped byte";
    // A real public key of the right length, so the size check passes and it is the opening itself
    // that must fail.
    EXPECT_ANY_THROW(MacLink::open(base64Encode(otherMac.publicKey()), sealed.sealed, id, mac))
        << "another phone key";
}

TEST_F(HandOver, UnreadableTextsAreBadMessages)
{
    const MacLink::Sealed sealed = sealScreens({{"car", secret(7)}});
    const MacLink::Failure badMessage(MacLink::Failure::Case::badMessage);

    // Each case breaks one of the two texts and leaves the other as it was sealed. Dropping the
    // first character of the box leaves a length that base64 cannot have.
    const struct
    {
        const char *what;
        std::string eph;
        std::string box;
    } cases[] = {
        {"eph not base64", sealed.eph + " ", sealed.sealed},
        {"eph of 31 bytes", base64Encode(Bytes(31, 9)), sealed.sealed},
        {"eph of 33 bytes", base64Encode(Bytes(33, 9)), sealed.sealed},
        {"box not base64", sealed.eph, sealed.sealed.substr(1)},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            MacLink::open(c.eph, c.box, id, mac);
            ADD_FAILURE() << "opened";
        } catch (const MacLink::Failure &failure) {
            EXPECT_EQ(failure, badMessage);
        }
    }
}

// A payload that opens but cannot be read as JSON is not a bad message of the hand-over: the
// reading's own error is passed on.
TEST_F(HandOver, APayloadThatIsNotJsonPassesOnTheReadingError)
{
    // The second and third payloads would be complete if it were not for the bad bytes or the deep
    // nesting, so nothing but that defect can cause the error.
    const struct
    {
        const char *what;
        std::string payload;
    } cases[] = {
        {"not JSON", "v=1"},
        {"not UTF-8", "{\"v\":1,\"screens\":[],\"sentAt\":\"\xFF\xFE\"}"},
        {"nested too deep",
         R"({"v":1,"screens":[],"sentAt":"","x":)"
             + nestedJson::arrays(nestedJson::stackBreakingLevels) + "}"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            openWith(sealText(c.payload));
            ADD_FAILURE() << "opened";
        } catch (const MacLink::Failure &failure) {
            // A Failure would hide that the box did open. JsonReadError is the expected outcome
            // and is swallowed, and an exception of another type fails the test by leaving it.
            ADD_FAILURE() << "read as a failure of the hand-over: " << failure.what();
        } catch (const JsonReadError &) {}
    }
}

TEST_F(HandOver, AMacKeyOfAnotherSizeIsABadKey)
{
    // The size is checked when sealing, before anything is sent. An empty key is refused like one
    // that is a byte too short or too long.
    for (const std::size_t size : {31u, 33u, 0u}) {
        request.macKey = Bytes(size, 5);
        try {
            sealScreens({{"car", secret(7)}});
            ADD_FAILURE() << "sealed for a key of " << size << " bytes";
        } catch (const MacLink::Failure &failure) {
            EXPECT_EQ(failure, MacLink::Failure(MacLink::Failure::Case::badKey));
        }
    }
}

TEST_F(HandOver, TwentyFiveEntriesOpenAsTheFirstTwenty)
{
    MacLink::Secrets screens;
    for (int i = 1; i <= 25; ++i) {
        char screenId[8];
        // Two digits with a leading zero make the order of the texts the order of the numbers.
        std::snprintf(screenId, sizeof screenId, "s%02d", i);
        screens[screenId] = secret(static_cast<std::uint8_t>(i));
    }
    const MacLink::Opened opened = openWith(sealScreens(screens));
    ASSERT_EQ(opened.screens.size(), 20u);
    // The first twenty in the order of their ids are kept, s01 to s20. The five beyond them are
    // dropped without an error.
    EXPECT_EQ(opened.screens.begin()->first, "s01");
    EXPECT_EQ(opened.screens.rbegin()->first, "s20");
}

// "é" written as e and a combining accent sorts, composed, after "f": it is the 21st entry.
TEST_F(HandOver, EntriesGoInTheOrderOfTheirComposedIds)
{
    MacLink::Secrets screens = {{"e\xCC\x81", secret(1)}, {"f", secret(2)}};
    for (int i = 1; i <= 19; ++i) {
        // The ids a101 to a119 fill the first nineteen places, so one place is left for the two
        // others.
        screens["a" + std::to_string(100 + i)] = secret(3);
    }
    const MacLink::Opened opened = openWith(sealScreens(screens));
    // As raw bytes the accented id would sort before "f", since "e" does, and would take the
    // twentieth place.
    EXPECT_TRUE(opened.screens.contains("f"));
    EXPECT_FALSE(opened.screens.contains("e\xCC\x81"));
}

struct EntryLimitCase
{
    std::string name;
    // The limit of twenty falls between the last two positions, so moving the same defect from 20
    // to 21 shows whether it still matters.
    int position; // 1-based, among 21 entries in order
    std::string id; // of the entry at that position
    std::size_t secretSize;
    bool opens;
};

class EntryLimits : public HandOver, public testing::WithParamInterface<EntryLimitCase>
{};

TEST_P(EntryLimits, ABrokenEntryAmongTheFirstTwentyFailsTheWhole)
{
    const EntryLimitCase &c = GetParam();
    MacLink::Secrets screens;
    for (int i = 1; i <= 21; ++i) {
        char screenId[8];
        std::snprintf(screenId, sizeof screenId, "s%02d", i);
        if (i == c.position) {
            // Takes the place of the numbered entry, so there are still 21. The id must sort where
            // that one would have: the long ids keep "s20" or "s21" as their beginning, and an
            // empty id comes first.
            screens[c.id] = secret(9, c.secretSize);
        } else {
            screens[screenId] = secret(1);
        }
    }
    const MacLink::Sealed sealed = sealScreens(screens);
    if (c.opens) {
        // The 21st entry is gone, whether or not it was the broken one.
        EXPECT_EQ(openWith(sealed).screens.size(), 20u);
        return;
    }
    try {
        openWith(sealed);
        ADD_FAILURE() << "opened";
    } catch (const MacLink::Failure &failure) {
        EXPECT_EQ(failure, MacLink::Failure(MacLink::Failure::Case::badMessage));
    }
}

// The head must have three characters, as counting starts at 3. The length is in repetitions of
// the fill and not in bytes: 64 with a two-byte "é" makes 3 + 61 * 2 = 125 bytes.
std::string longId(const char *head, std::size_t characters, const std::string &fill = "x")
{
    std::string text = head;
    for (std::size_t i = 3; i < characters; ++i) {
        text += fill;
    }
    return text;
}

// A secret must have exactly 32 bytes and an id between 1 and 64 characters. The same defect fails
// the whole hand-over at position 20 and is ignored at 21. The accented id shows that characters
// are counted: its 125 bytes are accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    EntryLimits,
    testing::Values(EntryLimitCase{"shortSecretFirst", 1, "s01", 16, false},
                    EntryLimitCase{"shortSecretTwentieth", 20, "s20", 16, false},
                    EntryLimitCase{"shortSecretTwentyFirst", 21, "s21", 16, true},
                    EntryLimitCase{"longSecretFirst", 1, "s01", 33, false},
                    EntryLimitCase{"emptyIdFirst", 1, "", 32, false},
                    EntryLimitCase{"idOf65Twentieth", 20, longId("s20", 65), 32, false},
                    EntryLimitCase{"idOf65TwentyFirst", 21, longId("s21", 65), 32, true},
                    EntryLimitCase{"idOf64", 20, longId("s20", 64), 32, true},
                    EntryLimitCase{"idOf64Accented", 20, longId("s20", 64, "\xC3\xA9"), 32, true}),
    CaseName());

struct PayloadCase
{
    std::string name;
    std::string payload; // "$S" stands for the standard base64 of a valid secret
    bool opens;
};

class CraftedPayload : public HandOver, public testing::WithParamInterface<PayloadCase>
{};

TEST_P(CraftedPayload, OpensOnlyAWellTypedPayload)
{
    std::string payload = GetParam().payload;
    const std::string validSecret = base64Encode(secret(4));
    // Searching from the start each time still comes to an end, because base64 text never contains
    // a "$".
    for (std::size_t at = payload.find("$S"); at != std::string::npos; at = payload.find("$S")) {
        payload.replace(at, 2, validSecret);
    }
    const MacLink::Sealed sealed = sealText(payload);
    if (GetParam().opens) {
        EXPECT_NO_THROW(openWith(sealed)) << payload;
    } else {
        // Accepts whatever is thrown, so these cases say nothing about the kind of error.
        EXPECT_ANY_THROW(openWith(sealed)) << payload;
    }
}

// Ids run from s101 upwards so that they keep one width. The last part is appended as it stands
// and has to bring its own comma.
std::string entries(int count, const std::string &last = "")
{
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += (i > 1 ? "," : "") + std::string(R"({"id":"s)") + std::to_string(100 + i)
            + R"(","secret":"$S"})";
    }
    return text + last;
}

// A version must be there and be a whole number, but 2 opens too, unlike in a channel note. The
// sealing time must be text, though not a readable time: "" and "x" both pass. Types are checked
// in the whole list, so a wrong one at entry 21 or 25 fails the hand-over, whereas a secret or id
// of the wrong length there is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    CraftedPayload,
    testing::Values(
        PayloadCase{"versionTwo",
                    R"({"v":2,"screens":[)" + entries(1) + R"(],"sentAt":"x"})",
                    true},
        PayloadCase{
            "nullNameAndOtherKeys",
            R"({"v":1,"screens":[{"id":"a","secret":"$S","name":null,"x":1}],"sentAt":"","y":[]})",
            true},
        PayloadCase{"noSentAt", R"({"v":1,"screens":[)" + entries(1) + "]}", false},
        PayloadCase{"sentAtNotText", R"({"v":1,"screens":[],"sentAt":0})", false},
        PayloadCase{"noVersion", R"({"screens":[],"sentAt":""})", false},
        PayloadCase{"fractionalVersion", R"({"v":1.5,"screens":[],"sentAt":""})", false},
        PayloadCase{"screensNotAList", R"({"v":1,"screens":{},"sentAt":""})", false},
        PayloadCase{"nameOfWrongType",
                    R"({"v":1,"screens":[{"id":"a","secret":"$S","name":7}],"sentAt":""})",
                    false},
        PayloadCase{"typeErrorAtEntry21",
                    R"({"v":1,"screens":[)" + entries(20, R"(,{"id":21,"secret":"$S"})")
                        + R"(],"sentAt":""})",
                    false},
        PayloadCase{"entryNotAnObjectAtEntry25",
                    R"({"v":1,"screens":[)" + entries(24, R"(,"s125")") + R"(],"sentAt":""})",
                    false},
        PayloadCase{"entryNestedTooDeep",
                    R"({"v":1,"screens":[{"id":"a","secret":"$S","x":)"
                        + nestedJson::arrays(nestedJson::stackBreakingLevels)
                        + R"(}],"sentAt":""})",
                    false},
        PayloadCase{"notJson", "v=1", false},
        PayloadCase{"notAnObject", "[]", false}),
    CaseName());

TEST_F(HandOver, ALaterEntryOfTheSameIdReplacesTheSecretButNotAnEarlierName)
{
    const std::string first = base64Encode(secret(1));
    const std::string second = base64Encode(secret(2));
    // Written by hand because a map of secrets cannot hold the same id twice.
    const MacLink::Opened opened = openWith(sealText(
        R"({"v":1,"sentAt":"","screens":[{"id":"car","secret":")" + first
        + R"(","name":"Family car"},{"id":"car","secret":")" + second + R"(","name":"  "}]})"));
    // The later secret wins. The later name is blank, and a blank name counts as none, so it does
    // not erase the earlier one.
    EXPECT_EQ(opened.screens, (MacLink::Secrets{{"car", secret(2)}}));
    EXPECT_EQ(opened.names, (MacLink::Names{{"car", "Family car"}}));
}

// The round trips above cannot see a misspelt key: both ends would share it. This is the text
// that other peers read.
TEST_F(HandOver, ThePayloadCarriesVersionSortedEntriesAndTheSealingTime)
{
    const MacLink::Sealed sealed =
        sealScreens({{"b", secret(2)}, {"a", secret(1)}}, {{"a", " A "}});
    // Decrypts without reading the payload, so the key names can be seen as they were sent.
    const MacLink::detail::OpenedBytes opened =
        MacLink::detail::openBytes(sealed.eph, sealed.sealed, id, mac);
    // Comparing parsed values leaves the spacing free, but the entries must come in this order.
    // The name is already trimmed by the sender, and an entry without a name has no "name" key at
    // all.
    EXPECT_EQ(
        Json::parse(toText(opened.plaintext)),
        Json::parse(R"({"v":1,"sentAt":"2025-03-01T08:05:09Z","screens":[{"id":"a","secret":")"
                    + base64Encode(secret(1)) + R"(","name":"A"},{"id":"b","secret":")"
                    + base64Encode(secret(2)) + R"("}]})"));
}

// The check number pins the link check label: a change would break every phone.
TEST(MacLinkCheckNumber, IsSixDigitsWithASpaceFromTheFrozenLabel)
{
    // An input whose number is only 71, so the test fails if leading zeros are lost on the way to
    // six digits.
    Bytes leadingZeros(31, 0x33);
    leadingZeros.push_back(0x16);
    Bytes counting(32);
    std::iota(counting.begin(), counting.end(), std::uint8_t{0});

    EXPECT_EQ(MacLink::checkNumber(leadingZeros), "000 071");
    EXPECT_EQ(MacLink::checkNumber(counting), "261 731");
}

} // namespace
