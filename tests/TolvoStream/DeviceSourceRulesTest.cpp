/*
 * Pins down the rules a device source decides by, as static functions that need no open device:
 * which mode to take, how long a frame should last, and whether a video and a sound device sit on
 * the same USB hardware. Each rule has a table of cases run through one parameterised test, so a
 * new edge case is a new row. The last test feeds ids built from device records into the
 * same-device rule, which ties the id format of the builders to what the rule can read.
 */
#include <gtest/gtest.h>

#include "TolvoStream/sources/DeviceSource.h"
#include "platform/devices/DeviceRecords.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;
using Mode = DeviceSource::Mode;

// The order of the modes matters, because the earlier one wins a full tie. The flag decides
// whether size or rate is compared first, and no chosen mode means that none was usable.
struct ChooseCase
{
    const char *name;
    std::vector<Mode> modes;
    int limitHigh;
    int rate;
    bool sizeFirst;
    std::optional<Mode> chosen;
};

class Choose : public testing::TestWithParam<ChooseCase>
{};

TEST_P(Choose, PicksTheBestFittingMode)
{
    const ChooseCase &c = GetParam();
    EXPECT_EQ(DeviceSource::choose(c.modes, c.limitHigh, c.rate, c.sizeFirst), c.chosen);
}

const std::vector<Mode> hdModes{{1920, 1080, 30}, {1280, 720, 60}, {1920, 1080, 60}};

// Rates count only up to the wanted one: at 30 wanted, 1280x720 at 60 and 1920x1080 at 30 tie on
// rate, so size decides. Between modes still equal, the closer rate wins: 30 beats 29.97 and 60.
// With 30.25 and 29.75 both are 0.25 off, and the earlier stays. The limit binds the width too, so
// 2560x1080 does not fit 1080. When nothing fits, the smallest area is taken without regard to
// rate: 2560x1440 at 30 wins over its later twin at 60, although 60 was wanted.
INSTANTIATE_TEST_SUITE_P(
    Modes,
    Choose,
    testing::Values(
        ChooseCase{"SizeFirstKeepsTheExactRate", hdModes, 1080, 30, true, Mode{1920, 1080, 30}},
        ChooseCase{"RateFirstAt60", hdModes, 1080, 60, false, Mode{1920, 1080, 60}},
        ChooseCase{"Limit720", hdModes, 720, 30, true, Mode{1280, 720, 60}},
        ChooseCase{"RateFirstTakesTheFasterSmallerMode",
                   {{1920, 1080, 30}, {1280, 720, 60}},
                   1080,
                   60,
                   false,
                   Mode{1280, 720, 60}},
        ChooseCase{"RatesCappedAtTheWantedOneLetSizeDecide",
                   {{1280, 720, 60}, {1920, 1080, 30}},
                   1080,
                   30,
                   false,
                   Mode{1920, 1080, 30}},
        ChooseCase{"ThirtyBeats2997",
                   {{1920, 1080, 29.97}, {1920, 1080, 30}},
                   1080,
                   30,
                   true,
                   Mode{1920, 1080, 30}},
        ChooseCase{"ThirtyBeats2997WhenFirst",
                   {{1920, 1080, 30}, {1920, 1080, 29.97}},
                   1080,
                   30,
                   false,
                   Mode{1920, 1080, 30}},
        ChooseCase{"CloserRateWinsLater",
                   {{1920, 1080, 60}, {1920, 1080, 30}},
                   1080,
                   30,
                   true,
                   Mode{1920, 1080, 30}},
        ChooseCase{"HalfRoundsAwayFromZero",
                   {{1280, 720, 29.4}, {1280, 720, 29.5}},
                   720,
                   30,
                   false,
                   Mode{1280, 720, 29.5}},
        ChooseCase{"FullTieKeepsTheEarlier",
                   {{1280, 720, 30.25}, {1280, 720, 29.75}},
                   720,
                   30,
                   true,
                   Mode{1280, 720, 30.25}},
        ChooseCase{"FullTieKeepsTheEarlierEitherWay",
                   {{1280, 720, 29.75}, {1280, 720, 30.25}},
                   720,
                   30,
                   false,
                   Mode{1280, 720, 29.75}},
        ChooseCase{"NothingFitsTakesTheSmallestArea",
                   {{3840, 2160, 30}, {2560, 1440, 30}, {2560, 1440, 60}},
                   720,
                   60,
                   false,
                   Mode{2560, 1440, 30}},
        ChooseCase{"Only4k",
                   {{3840, 2160, 30}, {3840, 2160, 60}},
                   1080,
                   30,
                   true,
                   Mode{3840, 2160, 30}},
        ChooseCase{"TooWideDoesNotFit",
                   {{2560, 1080, 30}, {1280, 720, 30}},
                   1080,
                   30,
                   true,
                   Mode{1280, 720, 30}},
        ChooseCase{"ZeroRateOrSizeIsNeverChosen",
                   {{1920, 1080, 0}, {0, 720, 30}, {640, 0, 30}, {640, 480, 30}},
                   1080,
                   30,
                   true,
                   Mode{640, 480, 30}},
        ChooseCase{"OnlyUnusableModes",
                   {{1920, 1080, 0}, {0, 0, 30}},
                   1080,
                   30,
                   true,
                   std::nullopt},
        ChooseCase{"NoModes", {}, 1080, 30, true, std::nullopt}),
    CaseName());

struct DurationCase
{
    const char *name;
    FrameRateRange range;
    MediaTime duration;
    int reported;
};

class FrameDuration : public testing::TestWithParam<DurationCase>
{};

TEST_P(FrameDuration, FollowsTheWantedRateWithinTheRange)
{
    const DurationCase &c = GetParam();
    // The wanted rate is 30 in every row. The duration found here goes straight into the second
    // function, so a row covers both the time set on the device and the rate reported for it.
    const MediaTime duration = DeviceSource::frameDuration(c.range, 30);
    EXPECT_EQ(duration, c.duration);
    EXPECT_EQ(DeviceSource::framesPerSecondOf(duration, 30), c.reported);
}

// Rates are given slowest first but durations fastest first: 5 to 60 a second goes with 1/60, then
// 1/5.
FrameRateRange
range(double slowest, double fastest, MediaTime fastestDuration, MediaTime slowestDuration)
{
    return {slowest, fastest, fastestDuration, slowestDuration};
}

INSTANTIATE_TEST_SUITE_P(
    AtThirty,
    FrameDuration,
    testing::Values(
        DurationCase{"WideRangeTakesTheWantedRate", range(5, 60, {1, 60}, {1, 5}), {1, 30}, 30},
        DurationCase{"SlowRangeTakesItsFastest", range(5, 25, {1, 25}, {1, 5}), {1, 25}, 25},
        DurationCase{"HalfAFrameAboveCountsAsTheRate",
                     range(5, 30.4, {10, 304}, {1, 5}),
                     {10, 304},
                     30},
        DurationCase{"HalfAFrameExactly", range(5, 30.5, {2, 61}, {1, 5}), {2, 61}, 30},
        DurationCase{"FastRangeTakesItsSlowest", range(50, 60, {1, 60}, {1, 50}), {1, 50}, 30},
        DurationCase{"NoValidDurationReportsTheWantedRate", range(5, 25, {}, {1, 5}), {}, 30}),
    CaseName());

struct SameDeviceCase
{
    const char *name;
    const char *video;
    const char *audio;
    const char *model;
    bool same;
};

class SameUsbDevice : public testing::TestWithParam<SameDeviceCase>
{};

TEST_P(SameUsbDevice, MatchesByLocationOrModel)
{
    const SameDeviceCase &c = GetParam();
    EXPECT_EQ(DeviceSource::sameUSBDevice(c.video, c.audio, c.model), c.same);
}

// Sixteen hex digits after the prefix: eight for the USB location (01230000), four for the vendor
// (534d) and four for the product (2109).
constexpr const char *grabber = "0x01230000534d2109";

// The sound id is split at its colons, and a part matches when it is a hex number equal to the
// video id's location. Leading zeros may be lost, so 0x1230000 equals 01230000, but four digits
// are too few and nine too many. A location of zero matches nothing. Failing that, the model
// decides, if it starts with the audio engine's prefix in any letter case and ends in the same
// vendor and product. A video id without exactly sixteen digits matches by neither way.
INSTANTIATE_TEST_SUITE_P(
    Ids,
    SameUsbDevice,
    testing::Values(
        SameDeviceCase{"LocationPartWith0x",
                       grabber,
                       "alsa:hw:1,0:0x01230000",
                       "usb:534d:2109",
                       true},
        SameDeviceCase{"LocationPartWithout0x", grabber, "01230000:usb", "", true},
        SameDeviceCase{"SevenDigitLocation", grabber, "0x1230000", "", true},
        SameDeviceCase{"EmptyPartsLeftOut", grabber, "::0x01230000::", "", true},
        SameDeviceCase{"AnyLetterCase", "0X01230000534D2109", "0XABCDEF:0x01230000", "", true},
        SameDeviceCase{"OtherLocation", grabber, "alsa:hw:1,0:0x01240000", "usb:534d:2109", false},
        SameDeviceCase{"ShortLocation", "0x00001234534d2109", "0x01234", "", true},
        SameDeviceCase{"FourDigitsAreTooFew", "0x00001234534d2109", "0x1234", "", false},
        SameDeviceCase{"NineDigitsAreTooMany", grabber, "0x001230000", "", false},
        SameDeviceCase{"ModelOfTheSameVendorAndProduct",
                       grabber,
                       "BuiltInMicrophoneDevice",
                       "AppleUSBAudioEngine:Maker:USB Capture:534D:2109",
                       true},
        SameDeviceCase{"ShortestModel", grabber, "x", "appleusbaudioengine:534d:2109", true},
        SameDeviceCase{"ModelOfAnotherProduct",
                       grabber,
                       "x",
                       "appleusbaudioengine:m:p:534d:2110",
                       false},
        SameDeviceCase{"ModelWithoutItsPrefix", grabber, "x", "usb:m:p:534d:2109", false},
        SameDeviceCase{"EightDigitsNeverMatch",
                       "0x534d2109",
                       "0x534d2109",
                       "appleusbaudioengine:m:534d:2109",
                       false},
        SameDeviceCase{"LocationZero", "0x00000000534d2109", "0x00000000", "", false},
        SameDeviceCase{"NotHex", "0x0123zz00534d2109", "0x0123zz00", "", false},
        SameDeviceCase{"SeventeenDigits", "0x101230000534d2109", "0x01230000", "", false},
        SameDeviceCase{"NoPrefix", "/dev/video0", "/dev/video0", "", false}),
    CaseName());

// The ids the Linux backend builds for the two halves of one grabber name one device, and only
// that one.
TEST(SameUsbDevice, HoldsForTheIdsBuiltFromUdevRecords)
{
    // All the records share vendor, product and name, so the USB port path is the one thing that
    // can tell the devices apart.
    const auto usb = [](const char *sysname) {
        return UsbParent{sysname, "534d", "2109", "USB3.0 Capture"};
    };
    const auto video = videoDeviceInfo({"/dev/video0", ":capture:", "USB Video", "", usb("1-2.3")});
    // Guards the dereferences below: the builder returns an optional.
    ASSERT_TRUE(video);
    const auto same = soundDeviceInfo({1, 0, "MS2109", usb("1-2.3")});
    const auto sibling = soundDeviceInfo({2, 0, "MS2109", usb("1-2.4")});
    const auto hub = soundDeviceInfo({3, 0, "Hub", usb("1-2")});
    // The hub's path 1-2 is the beginning of the grabber's 1-2.3, and the sibling differs in the
    // last port, so a match on part of the path would let a wrong device through.
    EXPECT_TRUE(DeviceSource::sameUSBDevice(video->id, same.id, same.modelID));
    EXPECT_FALSE(DeviceSource::sameUSBDevice(video->id, sibling.id, sibling.modelID));
    EXPECT_FALSE(DeviceSource::sameUSBDevice(video->id, hub.id, hub.modelID));
}

} // namespace
