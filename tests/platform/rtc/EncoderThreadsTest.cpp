#include <gtest/gtest.h>

#include "platform/rtc/MediaBranches.h"
#include "support/CaseName.h"

using namespace rtc;

namespace {

using testCases::PrintTo;

struct ThreadsCase
{
    const char *name;
    VideoFormat largest;
    unsigned cores;
    double load;
    unsigned expected;
};

class EncoderThreads : public testing::TestWithParam<ThreadsCase>
{};

TEST_P(EncoderThreads, AsManyAsThePictureNeedsOnCoresLeftIdle)
{
    const ThreadsCase &c = GetParam();
    EXPECT_EQ(encoderThreads(c.largest, c.cores, c.load), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    EncoderThreads,
    testing::Values(ThreadsCase{"smallPictureOneThread", {1280, 732, 30}, 8, 0, 1},
                    ThreadsCase{"twiceTheRateTwoThreads", {1280, 732, 60}, 8, 0, 2},
                    ThreadsCase{"largePictureIdleMachine", {2560, 1464, 30}, 8, 0, 4},
                    ThreadsCase{"largePictureHalfTheCoresBusy", {2560, 1464, 30}, 8, 4.2, 2},
                    ThreadsCase{"largePictureEveryCoreBusy", {2560, 1464, 30}, 8, 9, 1},
                    ThreadsCase{"largePictureTwoCores", {2560, 1464, 30}, 2, 0, 1},
                    ThreadsCase{"neverMoreThanFour", {3840, 2160, 60}, 32, 0, 4}),
    CaseName());

} // namespace
