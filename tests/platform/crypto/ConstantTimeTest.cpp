/*
 * Checks that constantTimeEqual gives the right answer for equal, differing and unequal-length
 * inputs; it measures no timing.
 */
#include <gtest/gtest.h>

#include "platform/crypto/ConstantTime.h"

namespace {

using crypto::constantTimeEqual;

TEST(ConstantTimeEqual, ComparesLengthAndEveryByte)
{
    struct Case
    {
        const char *a;
        const char *b;
        bool equal;
    };

    // Differences sit at the first byte, the last byte and the length, so a comparison that skips
    // either end fails.
    const Case cases[] = {
        {"tag-0123", "tag-0123", true},
        {"tag-0123", "tag-0124", false},
        {"tag-0123", "Tag-0123", false},
        {"tag-0123", "tag-012", false},
        {"", "", true},
        {"", "t", false},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(std::string(testCase.a) + " vs " + testCase.b);
        EXPECT_EQ(constantTimeEqual(asBytes(testCase.a), asBytes(testCase.b)), testCase.equal);
    }
}

} // namespace
