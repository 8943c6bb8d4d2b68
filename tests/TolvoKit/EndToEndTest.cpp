/*
 * Checks the sealing of an agenda for several car screens, and that opening it with anything but
 * the right secret and labels fails. seal() writes the events and the sending time as compact
 * JSON, encrypts that once with a content key, and wraps this key for each screen under a key
 * derived from the screen's secret. Opener walks the same way back, so most tests seal a push and
 * open it again. detail::seal() also takes the source of the nonces, which makes the output
 * repeatable and lets the tests hand in bad ones.
 */
#include <numeric>

#include <gtest/gtest.h>

#include "TolvoKit/EndToEnd.h"
#include "TolvoKit/TolvoError.h"
#include "core/Base64.h"
#include "platform/crypto/AesGcm.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Hash.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono;
using testCases::PrintTo;

// The quarter second is there to be dropped: the sealed text must say 2026-01-01T00:00:00Z.
const SystemTime sentAt = SystemTime(sys_days(year(2026) / 1 / 1)) + 250ms;

// Gives 32 bytes that count up from the given one: 0 to 31 for the garage, 100 to 131 for the
// street. The two secrets share no byte, and a failure is easy to recognise.
Bytes countingSecret(std::uint8_t first)
{
    Bytes secret(32);
    std::iota(secret.begin(), secret.end(), first);
    return secret;
}

const EndToEnd::ScreenSecrets twoScreens = {{"garage", countingSecret(0)},
                                            {"street", countingSecret(100)}};
const Bytes contentKey(32, 0xC5);

// The check mark takes three bytes in UTF-8, so the length check on the sealed box only holds if
// sizes are counted in bytes.
std::vector<AgendaEvent> agenda()
{
    const SystemTime nine = SystemTime(sys_days(year(2026) / 1 / 1)) + 9h;
    return {AgendaEvent("Standup", nine, nine + 15min, false, "https://zoom.us/j/1"),
            AgendaEvent("Review \xE2\x9C\x93",
                        nine + 2h,
                        nine + 3h,
                        false,
                        "https://meet.google.com/a")};
}

// Twelve bytes is the one nonce size that sealing accepts.
Bytes fixedNonce()
{
    return Bytes(12, 7);
}

// The labels and the secret a reader uses to open one screen's entry.
struct Opener
{
    // The defaults are the labels the sender uses. A tamper case replaces one of them by name and
    // leaves the others right.
    std::string agendaAAD{EndToEnd::agendaAAD};
    std::string keyAAD{EndToEnd::keyAAD};
    std::string screenKeyInfo{EndToEnd::screenKeyInfo};

    // The car screen's side: unwrap the content key, then open the agenda. Throws CryptoError
    // when either box fails authentication.
    std::string open(const EndToEnd::SealedPush &push, const std::string &id, ByteView secret) const
    {
        // The wrapping key comes from the screen's secret and the label, so a change to either
        // gives another key and the key entry no longer opens.
        const Bytes wrappingKey = crypto::hkdfSha256(secret, {}, asBytes(screenKeyInfo), 32);
        // The id must be one the push was sealed for: at() throws std::out_of_range for an unknown
        // one, which is not the CryptoError the tamper cases wait for.
        const Bytes key =
            crypto::aesGcm::open(wrappingKey, *base64Decode(push.keys().at(id)), asBytes(keyAAD));
        return toText(crypto::aesGcm::open(key, *base64Decode(push.sealed()), asBytes(agendaAAD)));
    }
};

Json expectedPlain(const std::vector<AgendaEvent> &events)
{
    Json list = Json::array();
    for (const AgendaEvent &event : events) {
        list.push_back(event.toJson());
    }
    return {{"sentAt", "2026-01-01T00:00:00Z"}, {"events", list}};
}

TEST(EndToEnd, EachScreenOpensTheAgendaWithItsSecret)
{
    const EndToEnd::SealedPush push = EndToEnd::seal(agenda(), twoScreens, sentAt, contentKey);
    ASSERT_EQ(push.keys().size(), 2u);
    for (const auto &[id, secret] : twoScreens) {
        const std::string plain = Opener{}.open(push, id, secret);
        EXPECT_EQ(Json::parse(plain), expectedPlain(agenda())) << id;
        // Comparing parsed values would let extra spaces pass, so the text is compared as well.
        EXPECT_EQ(plain, writeCompact(expectedPlain(agenda()))) << "compact JSON";
        // Encryption adds 28 bytes to the text: 12 for the nonce and 16 for the authentication
        // tag.
        EXPECT_EQ(base64Decode(push.sealed())->size(), plain.size() + 28);
    }
}

TEST(EndToEnd, EveryKeyEntryIsEightyCharactersWithoutPadding)
{
    const EndToEnd::SealedPush push = EndToEnd::seal(agenda(), twoScreens, sentAt, contentKey);
    for (const auto &[id, entry] : push.keys()) {
        // The 32-byte content key grows by 28 to 60 bytes. Sixty divides evenly by three, so
        // Base64 gives 60 / 3 * 4 = 80 characters and needs no padding.
        EXPECT_EQ(entry.size(), 80u) << id;
        EXPECT_EQ(entry.find('='), std::string::npos) << id;
        EXPECT_EQ(base64Decode(entry)->size(), 60u) << id;
    }
}

TEST(EndToEnd, NoEventsAndNoScreensStillSeal)
{
    // Without screens the content key is wrapped for nobody, so the test opens the box with the
    // key itself. The keys must still be an empty object and not null.
    const EndToEnd::SealedPush push = EndToEnd::seal({}, {}, sentAt, contentKey);
    EXPECT_EQ(push.toJson()["keys"], Json::object());
    EXPECT_EQ(toText(crypto::aesGcm::open(contentKey,
                                          *base64Decode(push.sealed()),
                                          asBytes(EndToEnd::agendaAAD))),
              R"({"events":[],"sentAt":"2026-01-01T00:00:00Z"})");
}

TEST(EndToEnd, TheBodyCarriesVersionTwoAndTipDoneOnlyOnceSet)
{
    EndToEnd::SealedPush push = EndToEnd::seal(agenda(), twoScreens, sentAt, contentKey);
    const Json sealed = push.toJson();
    EXPECT_EQ(sealed["v"], 2);
    EXPECT_EQ(sealed["sealed"], push.sealed());
    EXPECT_EQ(sealed["keys"]["garage"], push.keys().at("garage"));
    EXPECT_FALSE(sealed.contains("tipDone"));

    // Unset and false are different states: an unset tipDone leaves the key out, while false is
    // written. The four keys counted at the end are v, sealed, keys and tipDone.
    push.tipDone = false;
    EXPECT_EQ(push.toJson()["tipDone"], false);
    push.tipDone = true;
    EXPECT_EQ(push.toJson()["tipDone"], true);
    EXPECT_EQ(push.toJson().size(), 4u);
}

// Made with tests/TolvoKit/vectors/make-agenda-vector.py: pins the labels and the derivation.
TEST(EndToEnd, MatchesAnIndependentSealing)
{
    // Sixteen different bytes, C0 to CF, repeated once to fill the key.
    Bytes key(32);
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(0xC0 + i % 16);
    }
    const EndToEnd::SealedPush push =
        EndToEnd::detail::seal({}, {{"garage", countingSecret(0)}}, sentAt, key, fixedNonce);
    EXPECT_EQ(push.keys().at("garage"),
              "BwcHBwcHBwcHBwcH/lt6MSNM4vjuhn8RSJcDSqyZPLrjc1z1GKfgaIUw8lQFaS4oFY5EOnPAX4ZCfKsY");
    EXPECT_EQ(
        push.sealed(),
        "BwcHBwcHBwcHBwcH3ww0VUlfZs3E35yYuRhF0/SBgQ+xwIf2lrpsPakpj+xeGXUqYeqGJbwzymYAAlyTx6QKUJfi5"
        "C29YHj0Mg==");
}

TEST(EndToEnd, AFixedNonceRepeatsAnEntryTheDefaultNever)
{
    // Secrets, time and content key are the same in every call here, so the nonce is the only
    // thing that can make two results differ.
    const auto withFixed = [] {
        return EndToEnd::detail::seal(agenda(), twoScreens, sentAt, contentKey, fixedNonce);
    };
    EXPECT_EQ(withFixed().keys(), withFixed().keys());

    const EndToEnd::SealedPush first = EndToEnd::seal(agenda(), twoScreens, sentAt, contentKey);
    const EndToEnd::SealedPush second = EndToEnd::seal(agenda(), twoScreens, sentAt, contentKey);
    EXPECT_NE(first.sealed(), second.sealed());
    for (const auto &[id, entry] : first.keys()) {
        EXPECT_NE(entry, second.keys().at(id)) << id;
    }
    // Sixteen Base64 characters hold twelve bytes, which is the nonce at the front of an entry.
    EXPECT_NE(first.keys().at("garage").substr(0, 16), first.keys().at("street").substr(0, 16))
        << "each box draws its own nonce";
}

// Each case spoils one thing the reader needs. The push itself stays intact, and it is always the
// garage entry that is opened.
struct TamperCase
{
    std::string name;
    Opener opener;
    Bytes secret;
};

class EndToEndTampered : public testing::TestWithParam<TamperCase>
{};

TEST_P(EndToEndTampered, FailsAuthentication)
{
    const EndToEnd::SealedPush push = EndToEnd::seal(agenda(), twoScreens, sentAt, contentKey);
    EXPECT_THROW(GetParam().opener.open(push, "garage", GetParam().secret), crypto::CryptoError);
}

// The wrong agenda label is the one case that gets past the key entry: the content key unwraps and
// the agenda box then fails. The wrong secrets and the wrong derivation label give another
// wrapping key, and the wrong key label fails against the right one.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    EndToEndTampered,
    testing::Values(
        TamperCase{"otherScreensSecret", Opener{}, countingSecret(100)},
        TamperCase{"oneBitOfTheSecret",
                   Opener{},
                   [] {
                       Bytes secret = countingSecret(0);
                       // Turns the last byte from 31 into 30, the smallest change a secret can
                       // have.
                       secret[31] ^= 1;
                       return secret;
                   }()},
        TamperCase{"agendaLabel", Opener{.agendaAAD = "tolvo/agenda/v2/boX"}, countingSecret(0)},
        TamperCase{"keyLabel", Opener{.keyAAD = "tolvo/agenda/v1/key"}, countingSecret(0)},
        TamperCase{"derivationLabel",
                   Opener{.screenKeyInfo = "tolvo/agenda/v2/screen-kez"},
                   countingSecret(0)}),
    CaseName());

TEST(EndToEnd, RefusesANonceOfAnotherSizeBeforeTheCipher)
{
    const TolvoError couldNotEncrypt = TolvoError::server("Could not encrypt.");
    // None, one too few, one too many, and a full AES block. The handler takes only TolvoError, so
    // an error of an unrelated type raised by the cipher would end the test as a failure.
    for (const std::size_t size : {0u, 11u, 13u, 16u}) {
        try {
            EndToEnd::detail::seal(agenda(), twoScreens, sentAt, contentKey, [&] {
                return Bytes(size, 1);
            });
            ADD_FAILURE() << size << "-byte nonce: sealed";
        } catch (const TolvoError &error) {
            EXPECT_EQ(error, couldNotEncrypt) << size;
        }
    }
    // The agenda box took its nonce; the first key entry gets a short one.
    int drawn = 0;
    try {
        // The counter is captured by reference and runs on from call to call: 12 bytes for the
        // first nonce, 8 for the next. Checking only the first nonce would let the short one
        // through to the key entry.
        EndToEnd::detail::seal(agenda(), twoScreens, sentAt, contentKey, [&] {
            return Bytes(++drawn == 1 ? 12 : 8, 1);
        });
        ADD_FAILURE() << "sealed";
    } catch (const TolvoError &error) {
        EXPECT_EQ(error, couldNotEncrypt);
    }
}

TEST(EndToEnd, RefusesAScreenSecretOfAnyLengthButThirtyTwo)
{
    for (const std::size_t size : {0u, 1u, 16u, 31u, 33u, 64u}) {
        EndToEnd::ScreenSecrets screens = twoScreens;
        // The garage keeps its good secret, so one bad entry is enough to refuse the whole push.
        // The length needs its own check, since HKDF takes input of any length and would derive a
        // key from an empty secret too.
        screens["street"] = Bytes(size, 0x42);
        try {
            EndToEnd::seal(agenda(), screens, sentAt, contentKey);
            ADD_FAILURE() << size << "-byte secret: sealed";
        } catch (const TolvoError &error) {
            EXPECT_EQ(error, TolvoError::server("Could not encrypt.")) << size;
        }
    }
}

TEST(EndToEnd, PassesOnEncodingAndCipherErrors)
{
    std::vector<AgendaEvent> broken = agenda();
    // FF occurs nowhere in valid UTF-8, so writing the JSON throws before anything is encrypted.
    broken[0].title = "bad \xFF byte";
    EXPECT_THROW(EndToEnd::seal(broken, twoScreens, sentAt, contentKey), Json::type_error);
    // A content key of the wrong length surfaces as the cipher's own error, unlike a screen secret
    // of the wrong length, which gives a TolvoError.
    EXPECT_THROW(EndToEnd::seal(agenda(), twoScreens, sentAt, Bytes(16, 1)), crypto::CryptoError);
}

} // namespace
