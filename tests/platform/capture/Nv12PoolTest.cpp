/*
 * Exercises a pool that lends out NV12 pictures through shared pointers: how many can be out at
 * once, and what becomes of them when the size changes or the pool goes first. Dropping the last
 * reference is what gives a picture back, so the tests steer the pool by keeping or resetting what
 * acquire returned.
 */
#include <thread>

#include <gtest/gtest.h>

#include "platform/capture/Nv12Pool.h"

namespace {

TEST(Nv12Pool, HandsOutAtMostItsCapacity)
{
    Nv12Pool pool(2);
    auto first = pool.acquire(64, 32);
    auto second = pool.acquire(64, 32);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(pool.acquire(64, 32), nullptr);
    EXPECT_EQ(first->width(), 64);
    EXPECT_EQ(first->height(), 32);
}

TEST(Nv12Pool, APictureDroppedOnAnotherThreadComesBack)
{
    Nv12Pool pool(1);
    std::shared_ptr<Nv12Buffer> picture = pool.acquire(64, 32);
    // Taken before the move below empties `picture`; it is compared, not dereferenced.
    const Nv12Buffer *const address = picture.get();
    std::shared_ptr<const PixelBuffer> handedOn = std::move(picture);
    // The lambda holds the last reference, and join makes its release happen before the next
    // acquire.
    std::thread([kept = std::move(handedOn)]() mutable { kept.reset(); }).join();

    const auto again = pool.acquire(64, 32);
    EXPECT_EQ(again.get(), address) << "the same memory, not a new allocation";
}

TEST(Nv12Pool, ANewSizeReplacesThePicturesOfTheOldOne)
{
    Nv12Pool pool(2);
    auto old = pool.acquire(64, 32);
    pool.acquire(64, 32).reset(); // one idle picture of the old size
    auto resized = pool.acquire(128, 64);
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->width(), 128);
    // One picture out at each size makes two, the capacity.
    EXPECT_EQ(pool.acquire(128, 64), nullptr) << "the old picture still out counts";

    old.reset();
    const auto next = pool.acquire(128, 64);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->width(), 128);
}

TEST(Nv12Pool, PicturesMayOutliveThePool)
{
    std::shared_ptr<Nv12Buffer> picture;
    {
        Nv12Pool pool(1);
        picture = pool.acquire(64, 32);
    }
    picture->writablePlane(0)[0] = 1;
    picture.reset(); // freed, not returned: nothing to see unless the sanitizer objects
}

TEST(Nv12Buffer, PlanesAreAlignedAndHoldOddSizes)
{
    const Nv12Buffer picture(101, 51);
    EXPECT_EQ(picture.format(), PixelBuffer::Format::nv12);
    EXPECT_GE(picture.stride(0), 101);
    EXPECT_GE(picture.stride(1), 102); // 51 Cb Cr pairs
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(picture.plane(0)) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(picture.plane(1)) % 64, 0u);
    // With 51 rows between two 64-byte aligned planes, the luma stride must be a multiple of 64,
    // so at least 128 here.
    EXPECT_EQ(picture.plane(1), picture.plane(0) + picture.stride(0) * 51);
}

} // namespace
