#include <gtest/gtest.h>

#include "platform/crypto/Random.h"

namespace {

using crypto::randomBytes;

TEST(RandomBytes, ReturnsTheRequestedSizeAndFreshBytes)
{
    EXPECT_TRUE(randomBytes(0).empty());
    EXPECT_EQ(randomBytes(1).size(), 1u);

    // Two 32-byte draws collide with probability 2^-256: equality means a stuck generator.
    const Bytes first = randomBytes(32);
    const Bytes second = randomBytes(32);
    EXPECT_EQ(first.size(), 32u);
    EXPECT_NE(first, second);
}

} // namespace
