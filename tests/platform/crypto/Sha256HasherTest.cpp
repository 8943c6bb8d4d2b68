/*
 * Checks that the incremental hasher agrees with the one-shot digest however the input is cut up,
 * and that finish() can be called once, after which the object refuses further use.
 */
#include <gtest/gtest.h>

#include "Hex.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/Hash.h"
#include "platform/crypto/Sha256Hasher.h"

namespace {

using namespace crypto;

TEST(Sha256Hasher, PiecesGiveTheDigestOfTheWhole)
{
    // FIPS 180-2's two-block example, fed whole, split inside a block and byte by byte.
    const std::string message = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const Bytes expected =
        fromHex("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // The message has 56 bytes, so the sizes give one, eight and 56 updates.
    for (const std::size_t piece : {message.size(), std::size_t{7}, std::size_t{1}}) {
        // finish() spends the hasher, so each piece size needs a new one.
        Sha256Hasher hasher;
        for (std::size_t at = 0; at < message.size(); at += piece) {
            hasher.update(asBytes(std::string_view(message).substr(at, piece)));
        }
        EXPECT_EQ(hasher.finish(), expected) << "pieces of " << piece;
    }
}

TEST(Sha256Hasher, NothingFedIsTheEmptyDigestAndASpentHasherRefuses)
{
    Sha256Hasher hasher;
    EXPECT_EQ(hasher.finish(), sha256({}));
    EXPECT_THROW(hasher.update(asBytes("more")), CryptoError);
    EXPECT_THROW(hasher.finish(), CryptoError);
}

} // namespace
