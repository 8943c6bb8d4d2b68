/*
 * Checks AES-256-GCM sealing into one self-contained box: the 12-byte nonce, the ciphertext, then
 * the 16-byte tag. A published vector fixes that layout and the cipher's output, using the variant
 * that takes a nonce; the other tests seal under nonces the code picks itself. Opening needs the
 * same key and associated data, and failure is reported by throwing CryptoError, not by returning
 * an empty result.
 */
#include <gtest/gtest.h>

#include "Hex.h"
#include "platform/crypto/AesGcm.h"
#include "platform/crypto/CryptoError.h"

namespace {

using namespace crypto;

// Test case 16 of McGrew and Viega, "The Galois/Counter Mode of Operation": 256-bit key,
// 96-bit IV, 60-byte plaintext, 20 bytes of associated data.
TEST(AesGcm, SealWithNonceMatchesGcmTestCase16)
{
    const Bytes key = fromHex("feffe9928665731c6d6a8f9467308308"
                              "feffe9928665731c6d6a8f9467308308");
    const Bytes iv = fromHex("cafebabefacedbaddecaf888");
    const Bytes plaintext = fromHex("d9313225f88406e5a55909c5aff5269a"
                                    "86a7a9531534f7da2e4c303d8a318a72"
                                    "1c3c0c95956809532fcf0e2449a6b525"
                                    "b16aedf5aa0de657ba637b39");
    const Bytes aad = fromHex("feedfacedeadbeeffeedfacedeadbeef"
                              "abaddad2");
    // The nonce leads, the 60 ciphertext bytes follow and the tag ends the box: 12 + 60 + 16 = 88
    // bytes.
    const Bytes expectedBox = fromHex("cafebabefacedbaddecaf888"
                                      "522dc1f099567d07f47f37a32a84427d"
                                      "643a8cdcbfe5c0c97598a2bd2555d1aa"
                                      "8cb08e48590dbb3da7b08b1056828838"
                                      "c5f61e6393ba7a0abcc9f662"
                                      "76fc6ece0f4e1768cddf8853bb2d551b");

    const Bytes box = aesGcm::sealWithNonce(key, iv, plaintext, aad);
    EXPECT_EQ(box, expectedBox);
    EXPECT_EQ(aesGcm::open(key, box, aad), plaintext);
}

// The 20-byte plaintext makes a box of 48 bytes, with the ciphertext at 12 to 31 and the tag from
// 32.
class SealedBox : public testing::Test
{
protected:
    const Bytes key = fromHex("000102030405060708090a0b0c0d0e0f"
                              "101112131415161718191a1b1c1d1e1f");
    const Bytes plaintext = toBytes("the display is ready");
    const Bytes aad = toBytes("session 7");
};

TEST_F(SealedBox, RoundTripsUnderAFreshNonceEachTime)
{
    const Bytes first = aesGcm::seal(key, plaintext, aad);
    const Bytes second = aesGcm::seal(key, plaintext, aad);

    ASSERT_EQ(first.size(), aesGcm::nonceSize + plaintext.size() + aesGcm::tagSize);
    const auto nonceOf = [](const Bytes &box) {
        return Bytes(box.begin(), box.begin() + aesGcm::nonceSize);
    };
    // GCM loses its protection when a nonce repeats under one key, so sealing the same input twice
    // must give different nonces.
    EXPECT_NE(nonceOf(first), nonceOf(second));
    EXPECT_EQ(aesGcm::open(key, first, aad), plaintext);
    EXPECT_EQ(aesGcm::open(key, second, aad), plaintext);
}

TEST_F(SealedBox, EmptyPlaintextRoundTrips)
{
    // Without plaintext the box is 28 bytes, and its tag still covers the associated data.
    const Bytes box = aesGcm::seal(key, {}, aad);
    EXPECT_EQ(box.size(), aesGcm::nonceSize + aesGcm::tagSize);
    EXPECT_TRUE(aesGcm::open(key, box, aad).empty());
}

TEST_F(SealedBox, AnyFlippedBitFailsToOpen)
{
    const Bytes box = aesGcm::seal(key, plaintext, aad);
    // Shows that the untouched box opens, so the failures below come from the flipped bit.
    ASSERT_EQ(aesGcm::open(key, box, aad), plaintext);
    const std::size_t tagStart = box.size() - aesGcm::tagSize;

    struct Flip
    {
        const char *where;
        std::size_t index;
        std::uint8_t mask;
    };

    // The first and last byte of each part, so that a check which skips an edge of the nonce,
    // ciphertext or tag is noticed.
    const Flip flips[] = {
        {"first nonce byte", 0, 0x01},
        {"last nonce byte", aesGcm::nonceSize - 1, 0x80},
        {"first ciphertext byte", aesGcm::nonceSize, 0x01},
        {"last ciphertext byte", tagStart - 1, 0x10},
        {"first tag byte", tagStart, 0x01},
        {"last tag byte", box.size() - 1, 0x80},
    };
    for (const Flip &flip : flips) {
        SCOPED_TRACE(flip.where);
        // A new copy for each flip keeps exactly one bit wrong at a time.
        Bytes tampered = box;
        tampered[flip.index] ^= flip.mask;
        EXPECT_THROW(aesGcm::open(key, tampered, aad), CryptoError);
    }
}

TEST_F(SealedBox, WrongContextOrMalformedInputFailsToOpen)
{
    const Bytes box = aesGcm::seal(key, plaintext, aad);
    // The smallest box that can open, 28 bytes; one byte less cannot hold both nonce and tag.
    const Bytes emptyBox = aesGcm::seal(key, {}, aad);
    Bytes otherKey = key;
    otherKey.back() ^= 0x01;

    struct Case
    {
        const char *name;
        Bytes key;
        Bytes box;
        Bytes aad;
    };

    // Each case spoils one argument and leaves the other two right, so a failure to throw points
    // at that argument.
    const Case cases[] = {
        {"wrong associated data", key, box, toBytes("session 8")},
        {"associated data left out", key, box, {}},
        {"wrong key", otherKey, box, aad},
        {"31-byte key", Bytes(key.begin(), key.end() - 1), box, aad},
        {"27-byte box", key, Bytes(emptyBox.begin(), emptyBox.end() - 1), aad},
        {"empty box", key, {}, aad},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_THROW(aesGcm::open(testCase.key, testCase.box, testCase.aad), CryptoError);
    }
}

TEST_F(SealedBox, SealRejectsWrongKeyAndNonceSizes)
{
    // AES takes 16-byte keys and GCM takes longer nonces, but here the key must have 32 bytes and
    // the nonce 12. A longer nonce would shift the parts that open finds by fixed sizes.
    const Bytes nonce(aesGcm::nonceSize, 0x24);
    EXPECT_THROW(aesGcm::sealWithNonce(Bytes(16, 0x42), nonce, plaintext, aad), CryptoError);
    EXPECT_THROW(aesGcm::sealWithNonce(key, Bytes(16, 0x24), plaintext, aad), CryptoError);
}

} // namespace
