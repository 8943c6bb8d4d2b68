/*
 * Exercises a bounded set that remembers the latest values: add() tells whether a value is new,
 * and going past the capacity pushes out the oldest.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/RecentlySeen.h"

namespace {

TEST(RecentlySeen, RefusesARepeatWhileItIsKept)
{
    RecentlySeen<std::string> seen(3);
    EXPECT_TRUE(seen.add("a"));
    EXPECT_FALSE(seen.add("a"));
    EXPECT_TRUE(seen.add("b"));
    EXPECT_FALSE(seen.add("a")) << "a refused repeat is not kept twice";
    EXPECT_EQ(seen.size(), 2U);
}

// Past the capacity the oldest goes, and only it: a repeat of it is new again.
TEST(RecentlySeen, ForgetsTheOldestBeyondItsCapacity)
{
    RecentlySeen<std::string> seen(3);
    for (const char *value : {"a", "b", "c", "d"}) {
        ASSERT_TRUE(seen.add(value)) << value;
    }
    EXPECT_EQ(seen.size(), 3U);
    EXPECT_FALSE(seen.contains("a"));
    for (const char *value : {"b", "c", "d"}) {
        EXPECT_TRUE(seen.contains(value)) << value;
    }
    // With b, c and d kept, taking a back makes b the oldest to go, so the size stays 3.
    EXPECT_TRUE(seen.add("a"));
    EXPECT_FALSE(seen.contains("b"));
    EXPECT_EQ(seen.size(), 3U);
}

} // namespace
