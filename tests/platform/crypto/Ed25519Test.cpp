/*
 * Pins the Ed25519 functions to a published vector, then checks how they treat bad input. The
 * file-level constants hold a seed, public key and signature that belong together, and the
 * rejection cases, except the one with empty inputs, spoil one part of that set. Generated keys
 * have no known answer, so they are checked by signing, verifying and rebuilding from the seed.
 */
#include <gtest/gtest.h>

#include "Hex.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Ed25519.h"

namespace {

using namespace crypto;

// RFC 8032 section 7.1, TEST 1 (empty message).
const Bytes test1Seed = fromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
// fromHex runs while the file's globals are initialised, so text it refuses ends the whole
// program, not one test.
const Bytes test1PublicKey =
    fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
const Bytes test1Signature = fromHex("e5564300c360ac729086e2cc806e828a"
                                     "84877f1eb8e5d974d873e06522490155"
                                     "5fb8821590a33bacc61e39701cf9b46b"
                                     "d25bf5f0595bbe24655141438e7a100b");

// Ed25519 signing is deterministic, which is why the signature can be compared byte for byte.
TEST(Ed25519, MatchesRfc8032Test1)
{
    const Ed25519PrivateKey key = Ed25519PrivateKey::fromSeed(test1Seed);

    EXPECT_EQ(key.seed(), test1Seed);
    EXPECT_EQ(key.publicKey(), test1PublicKey);
    EXPECT_EQ(key.sign({}), test1Signature);
    EXPECT_TRUE(ed25519Verify(test1PublicKey, {}, test1Signature));
}

TEST(Ed25519, VerifyRejectsAlteredAndMalformedInput)
{
    Bytes flippedSignature = test1Signature;
    // Flips one bit of byte 10, so the length stays 64 and only the content is wrong.
    flippedSignature[10] ^= 0x04;
    const Bytes otherKey = Ed25519PrivateKey::generate().publicKey();

    struct Case
    {
        const char *name;
        Bytes publicKey;
        Bytes message;
        Bytes signature;
    };

    // Wrong sizes must come back as false; an exception would fail EXPECT_FALSE too.
    const Case cases[] = {
        {"flipped signature byte", test1PublicKey, {}, flippedSignature},
        {"different message", test1PublicKey, toBytes("x"), test1Signature},
        {"other public key", otherKey, {}, test1Signature},
        {"63-byte signature",
         test1PublicKey,
         {},
         Bytes(test1Signature.begin(), test1Signature.end() - 1)},
        {"65-byte signature",
         test1PublicKey,
         {},
         [] {
             // The first 64 bytes remain the valid signature, so a verifier that ignored the extra
             // byte would fail here.
             Bytes longer = test1Signature;
             longer.push_back(0);
             return longer;
         }()},
        {"31-byte public key",
         Bytes(test1PublicKey.begin(), test1PublicKey.end() - 1),
         {},
         test1Signature},
        {"empty public key and signature", {}, {}, {}},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_FALSE(ed25519Verify(testCase.publicKey, testCase.message, testCase.signature));
    }
}

TEST(Ed25519, GeneratedKeySignsWhatItsPublicKeyVerifies)
{
    const Ed25519PrivateKey key = Ed25519PrivateKey::generate();
    const Bytes message = toBytes("manifest digest");

    EXPECT_TRUE(ed25519Verify(key.publicKey(), message, key.sign(message)));
    const Ed25519PrivateKey restored = Ed25519PrivateKey::fromSeed(key.seed());
    EXPECT_EQ(restored.publicKey(), key.publicKey());
}

TEST(Ed25519, RejectsSeedOfWrongSize)
{
    // A seed one byte too long is refused by exception, whereas ed25519Verify reports wrong sizes
    // by returning false.
    EXPECT_THROW(Ed25519PrivateKey::fromSeed(Bytes(ed25519SeedSize + 1, 0x42)), CryptoError);
}

} // namespace
