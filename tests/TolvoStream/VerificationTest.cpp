/*
 * Checks the functions that turn a shared secret and two session descriptions into a rendezvous
 * id, a tag for either role and a check number. Known answers come through verificationVectors()
 * and are compared with the descriptions in the right order and swapped. The other tests make
 * their own input: secrets of wrong length, descriptions without a SHA-256 fingerprint, and short
 * strings for the fingerprint parser and the byte comparison. A refusal is an empty optional, so
 * expectations compare results with plain strings or with std::nullopt.
 */
#include <algorithm>
#include <cctype>

#include <gtest/gtest.h>

#include "TolvoKit/Labels.h"
#include "TolvoStream/start/Verification.h"
#include "VerificationVectors.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;
using Role = verification::Role;

class KnownAnswer : public testing::TestWithParam<VerificationCase>
{};

TEST_P(KnownAnswer, DerivesWhatWasComputedApart)
{
    const VerificationCase &known = GetParam();
    EXPECT_EQ(verification::rendezvousID(known.secret), known.rendezvousID);
    EXPECT_EQ(verification::authTag(known.secret, Role::mac, known.offer, known.answer),
              known.macTag);
    EXPECT_EQ(verification::authTag(known.secret, Role::car, known.offer, known.answer),
              known.carTag);
    EXPECT_EQ(verification::checkNumber(known.offer, known.answer), known.checkNumber);
}

// Which description is the offer is part of what the results cover. A vector whose offer and
// answer were the same text would therefore fail here.
TEST_P(KnownAnswer, SwappingOfferAndAnswerChangesTheTagsAndTheNumber)
{
    const VerificationCase &known = GetParam();
    EXPECT_NE(verification::authTag(known.secret, Role::mac, known.answer, known.offer),
              known.macTag);
    EXPECT_NE(verification::authTag(known.secret, Role::car, known.answer, known.offer),
              known.carTag);
    EXPECT_NE(verification::checkNumber(known.answer, known.offer), known.checkNumber);
}

// GoogleTest evaluates this list while it registers the cases, so an unreadable vectors file shows
// before the first test body runs.
INSTANTIATE_TEST_SUITE_P(Vectors,
                         KnownAnswer,
                         testing::ValuesIn(verificationVectors().cases),
                         CaseName());

// If a label changes in the program but the vectors are not computed again, the known answers stop
// matching; this test then names the label as the cause.
TEST(Verification, TheVectorsWereComputedWithOurLabels)
{
    const Json &labels = verificationVectors().labels;
    EXPECT_EQ(labels.at("rendezvous"), labels::rendezvous);
    EXPECT_EQ(labels.at("proofKey"), labels::proofKey);
    EXPECT_EQ(labels.at("proofPrefix"), labels::proofPrefix);
    EXPECT_EQ(labels.at("checkNumber"), labels::checkNumber);
}

TEST(Verification, ASecretOfAnotherLengthHasNoIdAndNoTag)
{
    const VerificationCase &known = verificationVectors().cases.front();
    // Empty, then the lengths on both sides of 32: a check for a minimum alone would let 33
    // through, and one for a maximum alone 31.
    for (const std::size_t size : {std::size_t{0}, std::size_t{31}, std::size_t{33}}) {
        const Bytes secret(size, 0x5A);
        EXPECT_EQ(verification::rendezvousID(secret), std::nullopt) << size;
        EXPECT_EQ(verification::authTag(secret, Role::mac, known.offer, known.answer), std::nullopt)
            << size;
    }
}

TEST(Verification, ARendezvousIdIsUrlSafeAndAlwaysTheSameForOneSecret)
{
    for (int fill = 0; fill < 64; ++fill) {
        // The fill bytes run 0, 4, 8 up to 63 * 4 = 252, so the product still fits in a byte and
        // no two rounds share a secret.
        const Bytes secret(verification::secretSize, static_cast<std::uint8_t>(fill * 4));
        const std::optional<std::string> id = verification::rendezvousID(secret);
        ASSERT_TRUE(id);
        EXPECT_EQ(id->size(), 22u);
        EXPECT_TRUE(std::ranges::all_of(*id, [](char c) {
            // The cast is needed because isalnum is undefined for a negative char. A '+', '/' or
            // '=' of plain Base64 would fail here.
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
        })) << *id;
        EXPECT_EQ(verification::rendezvousID(secret), id);
    }
}

struct FingerprintCase
{
    std::string name;
    std::string sdp;
    std::optional<std::string> fingerprint;
};

class Fingerprint : public testing::TestWithParam<FingerprintCase>
{};

TEST_P(Fingerprint, TakesTheFirstSha256LineTrimmedAndUpperCased)
{
    EXPECT_EQ(verification::fingerprint(GetParam().sdp), GetParam().fingerprint);
}

// The first case covers upper-case prefix letters, lower-case digits and a space before the line
// end at once: " ab:cd:0f " must come out as "AB:CD:0F". In sha1Skipped the lines are parted by
// U+2028 instead of a newline, and tabs surround the value. A prefix followed directly by the line
// end counts as no fingerprint.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    Fingerprint,
    testing::Values(
        FingerprintCase{"capitalPrefixLowerDigitsTrailingSpace",
                        "v=0\r\nA=FINGERPRINT:SHA-256 ab:cd:0f \r\n",
                        "AB:CD:0F"},
        FingerprintCase{"firstOfTwoSections",
                        "m=video\na=fingerprint:sha-256 AA:01\nm=application\n"
                        "a=fingerprint:sha-256 BB:02\n",
                        "AA:01"},
        FingerprintCase{"sha1Skipped",
                        "a=fingerprint:sha-1 11:22\u2028a=fingerprint:sha-256 \t33:44\t",
                        "33:44"},
        FingerprintCase{"onlySha1", "v=0\r\na=fingerprint:sha-1 11:22\r\n", std::nullopt},
        FingerprintCase{"prefixWithoutItsSpace", "a=fingerprint:sha-256\r\n", std::nullopt},
        FingerprintCase{"notAtTheStartOfALine", "x a=fingerprint:sha-256 AA\r\n", std::nullopt}),
    CaseName());

// The description with only a SHA-1 fingerprint stands in for the answer and for the offer in
// turn, so the functions must look at both sides and not go on with an empty value for one of
// them.
TEST(Verification, WithoutAFingerprintThereIsNoTagAndNoNumber)
{
    const VerificationCase &known = verificationVectors().cases.front();
    const std::string sha1Only = "v=0\r\na=fingerprint:sha-1 11:22:33\r\n";
    EXPECT_EQ(verification::authTag(known.secret, Role::mac, known.offer, sha1Only), std::nullopt);
    EXPECT_EQ(verification::authTag(known.secret, Role::car, sha1Only, known.answer), std::nullopt);
    EXPECT_EQ(verification::checkNumber(known.offer, sha1Only), std::nullopt);
    EXPECT_EQ(verification::checkNumber(sha1Only, known.answer), std::nullopt);
}

struct SameCase
{
    std::string name;
    std::string a;
    std::string b;
    bool same;
};

class Same : public testing::TestWithParam<SameCase>
{};

TEST_P(Same, ComparesTheBytes)
{
    EXPECT_EQ(verification::same(GetParam().a, GetParam().b), GetParam().same);
}

// In "prefix" the first three bytes agree, so a comparison that stopped at the shorter length
// would wrongly say true; "emptyAndNot" is the same trap with no byte to compare.
INSTANTIATE_TEST_SUITE_P(Cases,
                         Same,
                         testing::Values(SameCase{"bothEmpty", "", "", true},
                                         SameCase{"equal", "abc", "abc", true},
                                         SameCase{"lastByteDiffers", "abc", "abd", false},
                                         SameCase{"prefix", "abc", "abcd", false},
                                         SameCase{"emptyAndNot", "", "a", false}),
                         CaseName());

} // namespace
