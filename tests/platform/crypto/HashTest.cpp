/*
 * Compares SHA-256, HMAC-SHA-256 and HKDF-SHA-256 with known answers, then probes the edges of
 * HKDF: empty inputs, the default salt and the longest output. The input keying material and the
 * output of RFC case 3 are file-level constants because several HKDF tests reuse them.
 */
#include <gtest/gtest.h>

#include "Hex.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Hash.h"

namespace {

using namespace crypto;

TEST(Sha256, DigestOfAbcMatchesFips180Example)
{
    EXPECT_EQ(sha256(asBytes("abc")),
              fromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

// The 4-byte key is shorter than the 64-byte hash block, so this covers the path where HMAC pads
// the key with zeros.
TEST(HmacSha256, MatchesRfc4231TestCase2)
{
    EXPECT_EQ(hmacSha256(asBytes("Jefe"), asBytes("what do ya want for nothing?")),
              fromHex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
}

const Bytes rfc5869Ikm = fromHex("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b");
// 42 bytes is one whole 32-byte hash block plus 10 bytes of a second, so the vector also checks
// that HKDF chains its blocks and cuts the last one.
const Bytes rfc5869Case3Okm = fromHex("8da4e775a563c18f715f802a063c5a31"
                                      "b8a11f5c5ee1879ec3454e5f3c738d2d"
                                      "9d201395faa4b61a96c8");

TEST(HkdfSha256, MatchesRfc5869TestCases)
{
    struct Case
    {
        const char *name;
        Bytes salt;
        Bytes info;
        Bytes okm;
    };

    const Case cases[] = {
        {"test case 1",
         fromHex("000102030405060708090a0b0c"),
         fromHex("f0f1f2f3f4f5f6f7f8f9"),
         fromHex("3cb25f25faacd57a90434f64d0362f2a"
                 "2d2d0a90cf1a5a4c5db02d56ecc4c5bf"
                 "34007208d5b887185865")},
        {"test case 3 (empty salt and info)", {}, {}, rfc5869Case3Okm},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The requested length comes from the expected output, so a case needs no separate length
        // field.
        EXPECT_EQ(hkdfSha256(rfc5869Ikm, testCase.salt, testCase.info, testCase.okm.size()),
                  testCase.okm);
    }
}

// The RFC allows empty input keying material; no RFC case has one, so these outputs were made
// with Python's hmac module.
TEST(HkdfSha256, AcceptsEmptyInputKeyingMaterial)
{
    EXPECT_EQ(hkdfSha256({}, {}, {}, 42),
              fromHex("eb70f01dede9afafa449eee1b1286504"
                      "e1f62388b3f7dd4f956697b0e828fe18"
                      "1e59c2ec0fe6e7e7ac26"));
    // Salt and info are those of RFC test case 1; only the keying material differs, being empty.
    EXPECT_EQ(hkdfSha256({},
                         fromHex("000102030405060708090a0b0c"),
                         fromHex("f0f1f2f3f4f5f6f7f8f9"),
                         42),
              fromHex("4dd449ba1911c57d79603e7e902452f7"
                      "9601b5e4d7b235ce0e11a7789a177660"
                      "99725013cd1c97a52d03"));
}

TEST(HkdfSha256, EmptySaltIsTheRfcDefaultOfHashLengthZeros)
{
    // HMAC fills a short key with zeros up to its block size, so an empty salt and 32 zero bytes
    // must give the same output.
    const Bytes zeroSalt(sha256Size, 0);
    EXPECT_EQ(hkdfSha256(rfc5869Ikm, zeroSalt, {}, rfc5869Case3Okm.size()), rfc5869Case3Okm);
}

// HKDF numbers its blocks with a single byte that starts at 1, so 255 * 32 = 8160 bytes is the
// most it can give and 8161 must throw.
TEST(HkdfSha256, OutputIsCappedAt255HashBlocks)
{
    EXPECT_EQ(hkdfSha256(rfc5869Ikm, {}, {}, 255 * 32).size(), 255u * 32);
    EXPECT_THROW(hkdfSha256(rfc5869Ikm, {}, {}, 255 * 32 + 1), CryptoError);
}

} // namespace
