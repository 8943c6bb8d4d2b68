/*
 * Feeds runs of counting samples to the cutter of sound blocks, so the values themselves show
 * which samples were cut, kept or dropped.
 */
#include <numeric>

#include <gtest/gtest.h>

#include "TolvoStream/sources/SoundBlocks.h"

namespace {

std::vector<std::int16_t> counting(std::size_t count, std::int16_t first = 0)
{
    std::vector<std::int16_t> samples(count);
    std::iota(samples.begin(), samples.end(), first);
    return samples;
}

TEST(SoundBlocks, CutsWholeBlocksAndKeepsTheRest)
{
    SoundBlocks blocks;
    const auto first = blocks.add(counting(1000));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].front(), 0);
    EXPECT_EQ(first[0].back(), 959);
    EXPECT_EQ(blocks.pending(), 40u);

    // The 40 samples left over and these 920 make exactly one block of 960.
    const auto second = blocks.add(counting(920, 1000));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].front(), 960) << "the kept samples come first, in order";
    EXPECT_EQ(second[0].back(), 1919);
    EXPECT_EQ(blocks.pending(), 0u);
    EXPECT_TRUE(blocks.add({}).empty());
}

// 200 ms of 48 kHz stereo is 19,200 samples. Of 20,000 the first 800 go, and 20 blocks of 960
// remain.
TEST(SoundBlocks, MoreThan200MillisecondsDropsTheOldest)
{
    SoundBlocks blocks;
    const auto cut = blocks.add(counting(20'000));
    ASSERT_EQ(cut.size(), 20u);
    EXPECT_EQ(cut.front().front(), 800) << "the oldest 800 samples went";
    EXPECT_EQ(cut.back().back(), static_cast<std::int16_t>(19'999));
    EXPECT_EQ(blocks.pending(), 0u);
}

} // namespace
