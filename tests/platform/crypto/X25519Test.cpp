/*
 * Checks X25519 key agreement against a published exchange, with generated keys, and with input
 * that has to be refused. The two sides are run against each other: each private key is combined
 * with the other's public key, and both results must match.
 */
#include <gtest/gtest.h>

#include "Hex.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/X25519.h"

namespace {

using namespace crypto;

TEST(X25519, MatchesRfc7748Section6_1)
{
    const Bytes alicePrivate =
        fromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const Bytes bobPrivate =
        fromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    const Bytes alicePublic =
        fromHex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    const Bytes bobPublic =
        fromHex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    const Bytes sharedSecret =
        fromHex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");

    const X25519PrivateKey alice = X25519PrivateKey::fromRaw(alicePrivate);
    const X25519PrivateKey bob = X25519PrivateKey::fromRaw(bobPrivate);

    // The raw key must come back as it was given. X25519 clears the low three bits of the first
    // byte when it computes, which would turn 0x77 into 0x70, so returning the adjusted scalar
    // would fail here.
    EXPECT_EQ(alice.rawPrivateKey(), alicePrivate);
    EXPECT_EQ(alice.publicKey(), alicePublic);
    EXPECT_EQ(bob.publicKey(), bobPublic);
    EXPECT_EQ(alice.agree(bobPublic), sharedSecret);
    EXPECT_EQ(bob.agree(alicePublic), sharedSecret);
}

TEST(X25519, GeneratedKeysAgree)
{
    const X25519PrivateKey alice = X25519PrivateKey::generate();
    const X25519PrivateKey bob = X25519PrivateKey::generate();

    const Bytes secret = alice.agree(bob.publicKey());
    EXPECT_EQ(secret.size(), x25519KeySize);
    EXPECT_EQ(secret, bob.agree(alice.publicKey()));
    // Guards against a generator that hands out the same key twice; the agreement checks above
    // would still pass then.
    EXPECT_NE(alice.rawPrivateKey(), bob.rawPrivateKey());
}

TEST(X25519, RejectsLowOrderAndMalformedPeerKeys)
{
    const X25519PrivateKey key = X25519PrivateKey::generate();
    // X25519 coordinates are little-endian, so a 1 in the first byte makes u = 1.
    Bytes pointOne(x25519KeySize, 0);
    pointOne[0] = 1;

    struct Case
    {
        const char *name;
        Bytes peerKey;
    };

    // The first two points have a small order that divides the scalar, which is a multiple of 8,
    // so the shared secret would be all zeros for every private key. The other two are wrong in
    // length only.
    const Case cases[] = {
        {"all-zero point", Bytes(x25519KeySize, 0)},
        {"point u = 1", pointOne},
        {"31-byte key", Bytes(x25519KeySize - 1, 0x09)},
        {"33-byte key", Bytes(x25519KeySize + 1, 0x09)},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_THROW(key.agree(testCase.peerKey), CryptoError);
    }
}

TEST(X25519, RejectsPrivateKeyOfWrongSize)
{
    EXPECT_THROW(X25519PrivateKey::fromRaw(Bytes(x25519KeySize - 1, 0x42)), CryptoError);
}

} // namespace
