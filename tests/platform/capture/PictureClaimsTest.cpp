/*
 * Exercises the count of pictures that consumers still work on. Taking a claim raises the count;
 * dropping its token lowers it and makes a descriptor readable, which stays so until
 * clearReleases. A producer polls that descriptor and then reads the count, so the tests check
 * both after each step.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>

#include "platform/capture/Nv12Buffer.h"
#include "platform/capture/PictureClaims.h"

namespace {

bool releaseSignalled(const PictureClaims &claims)
{
    // The zero timeout makes poll report the present state without waiting; 1 means the descriptor
    // is readable.
    pollfd watched{claims.descriptor(), POLLIN, 0};
    return poll(&watched, 1, 0) == 1;
}

TEST(PictureClaims, CountsEachClaimUntilItsTokenGoesAndSignalsTheRelease)
{
    const auto claims = std::make_shared<PictureClaims>();
    Nv12Buffer picture(64, 32);
    picture.setClaims(claims);

    auto inEncoder = picture.claim();
    auto waiting = picture.claim();
    EXPECT_EQ(claims->claimed(), 2);
    EXPECT_FALSE(releaseSignalled(*claims));

    inEncoder.reset();
    EXPECT_EQ(claims->claimed(), 1);
    EXPECT_TRUE(releaseSignalled(*claims));
    claims->clearReleases();
    EXPECT_FALSE(releaseSignalled(*claims));

    waiting.reset();
    EXPECT_EQ(claims->claimed(), 0);
    EXPECT_TRUE(releaseSignalled(*claims));
}

TEST(PictureClaims, APictureOfAProducerThatDoesNotCountHandsOutNoClaim)
{
    const Nv12Buffer picture(64, 32);
    EXPECT_EQ(picture.claim(), nullptr);
}

TEST(PictureClaims, AClaimOutlivesTheProducersCount)
{
    auto claims = std::make_shared<PictureClaims>();
    auto claim = claims->claim();
    // The token is now the last owner of the count.
    claims.reset();
    claim.reset(); // releases into the count it kept alive
}

TEST(PictureClaims, ClaimsReleasedOnManyThreadsAllCount)
{
    const auto claims = std::make_shared<PictureClaims>();
    constexpr int threads = 8;
    constexpr int claimsPerThread = 500;
    std::vector<std::jthread> consumers;
    for (int thread = 0; thread < threads; ++thread) {
        consumers.emplace_back([&] {
            for (int round = 0; round < claimsPerThread; ++round) {
                // Dropped at the end of the round, so 8 threads make 4000 claims and releases that
                // overlap.
                const auto claim = claims->claim();
            }
        });
    }
    // Destroying a jthread joins it, so the count is read after the last release.
    consumers.clear();
    EXPECT_EQ(claims->claimed(), 0);
}

} // namespace
