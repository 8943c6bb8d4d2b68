/*
 * Checks how udev facts about a capture device become its identifier and name. usbLocation packs a
 * USB sysname into 32 bits; the expected ids of USB video nodes and sound cards contain that same
 * number, which gives the two halves of one grabber a common part. Each function has a
 * parameterised suite whose table pairs a record with the expected result, including records that
 * have to fall back to something simpler.
 */
#include <gtest/gtest.h>

#include "platform/devices/DeviceRecords.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

// A grabber's USB device as udev describes it.
UsbParent grabber(std::string sysname, std::string vendor = "534d", std::string product = "2109")
{
    // The last field is the product text. The sound suite expects it as the device name, while the
    // video suite expects the node's own names.
    return {std::move(sysname), std::move(vendor), std::move(product), "USB3.0 Capture"};
}

struct LocationCase
{
    const char *name;
    const char *sysname;
    // Empty when the sysname has no 32-bit form.
    std::optional<std::uint32_t> location;
};

class UsbLocation : public testing::TestWithParam<LocationCase>
{};

// The bus takes the top byte and each port one hex digit after it, from the left, with zeros
// behind: "1-2.3" gives 01, 2, 3 and so 0x01230000, and port 12 becomes the digit c. Six ports
// fill the remaining 24 bits, so a seventh port, port 16 or bus 256 does not fit. A port 0 would
// look the same as the zeros that fill the end.
TEST_P(UsbLocation, PacksBusAndPortChain)
{
    EXPECT_EQ(usbLocation(GetParam().sysname), GetParam().location);
}

INSTANTIATE_TEST_SUITE_P(
    Sysnames,
    UsbLocation,
    testing::Values(LocationCase{"BusOnePortsTwoThree", "1-2.3", 0x01230000},
                    LocationCase{"OnePort", "3-1", 0x03100000},
                    LocationCase{"PortTwelveIsOneDigit", "2-12", 0x02c00000},
                    LocationCase{"SixPorts", "1-1.2.3.4.5.6", 0x01123456},
                    LocationCase{"Bus255", "255-1", 0xff100000},
                    LocationCase{"SevenPortsDoNotFit", "1-1.2.3.4.5.6.7", std::nullopt},
                    LocationCase{"PortSixteenDoesNotFit", "1-16", std::nullopt},
                    LocationCase{"PortZero", "1-0", std::nullopt},
                    LocationCase{"BusZero", "0-1", std::nullopt},
                    LocationCase{"Bus256", "256-1", std::nullopt},
                    LocationCase{"RootHub", "usb1", std::nullopt},
                    LocationCase{"Interface", "1-2:1.0", std::nullopt},
                    LocationCase{"EmptyChain", "1-", std::nullopt}),
    CaseName());

struct VideoCase
{
    const char *name;
    VideoNode node;
    std::optional<std::string> id; // none: not listed
    std::string deviceName;
};

class VideoNodeId : public testing::TestWithParam<VideoCase>
{};

TEST_P(VideoNodeId, NamesTheDeviceByItsUsbPlace)
{
    const auto info = videoDeviceInfo(GetParam().node);
    // Must stop the test on a mismatch, because the block below dereferences the expected id
    // whenever info is present.
    ASSERT_EQ(info.has_value(), GetParam().id.has_value());
    if (info) {
        EXPECT_EQ(info->id, *GetParam().id);
        EXPECT_EQ(info->name, GetParam().deviceName);
        EXPECT_TRUE(info->hasVideo);
    }
}

// A USB id is the location followed by vendor and product in lower case: 0x01230000, 534d and 2109
// join to "0x01230000534d2109". If the location cannot be packed, or the vendor lacks its four
// digits, the device path serves as the id. The name is the third field of the node, else the
// fourth, else the path. Only nodes with the capture capability are listed.
INSTANTIATE_TEST_SUITE_P(
    UdevRecords,
    VideoNodeId,
    testing::Values(
        VideoCase{
            "UsbGrabber",
            {"/dev/video0", ":capture:", "USB Video", "USB Video: USB Video", grabber("1-2.3")},
            "0x01230000534d2109",
            "USB Video"},
        VideoCase{"HexDigitsLowerCased",
                  {"/dev/video2", ":capture:", "", "C920", grabber("2-1", "046D", "082D")},
                  "0x02100000046d082d",
                  "C920"},
        VideoCase{"MetadataNodeOfTheSameDevice",
                  {"/dev/video1", ":", "USB Video", "USB Video", grabber("1-2.3")},
                  std::nullopt,
                  ""},
        VideoCase{"OutputNode",
                  {"/dev/video3", ":video_output:", "", "", grabber("1-4")},
                  std::nullopt,
                  ""},
        VideoCase{"NotOnUsbKeepsItsNode",
                  {"/dev/video4", ":capture:", "", "HDMI in", std::nullopt},
                  "/dev/video4",
                  "HDMI in"},
        VideoCase{"ChainTooDeepKeepsItsNode",
                  {"/dev/video5", ":capture:", "", "", grabber("1-1.2.3.4.5.6.7")},
                  "/dev/video5",
                  "/dev/video5"},
        VideoCase{"BrokenVendorKeepsItsNode",
                  {"/dev/video6", ":capture:", "Cam", "", grabber("1-2", "53", "2109")},
                  "/dev/video6",
                  "Cam"}),
    CaseName());

struct SoundCase
{
    const char *name;
    SoundCard card;
    std::string id;
    std::string modelID;
    std::string deviceName;
};

class SoundCardId : public testing::TestWithParam<SoundCase>
{};

// A card off USB has no location to add, so its id stops after the two hw numbers and its modelID
// is plain "alsa".
TEST_P(SoundCardId, CarriesTheUsbLocationAsAPart)
{
    const CaptureDeviceInfo info = soundDeviceInfo(GetParam().card);
    EXPECT_EQ(info.id, GetParam().id);
    EXPECT_EQ(info.modelID, GetParam().modelID);
    EXPECT_EQ(info.name, GetParam().deviceName);
    EXPECT_TRUE(info.hasSound);
}

// The first two numbers form the hw part, so {1, 0} becomes "hw:1,0". The name prefers the USB
// product text over the card's own, which is why "MS2109" does not appear, and an empty name falls
// back to the card number.
INSTANTIATE_TEST_SUITE_P(
    UdevRecords,
    SoundCardId,
    testing::Values(
        SoundCase{"UsbCard",
                  {1, 0, "MS2109", grabber("1-2.3")},
                  "alsa:hw:1,0:0x01230000",
                  "usb:534d:2109",
                  "USB3.0 Capture"},
        SoundCase{"BuiltInCard", {0, 2, "PCH", std::nullopt}, "alsa:hw:0,2", "alsa", "PCH"},
        SoundCase{"NamelessCard", {3, 0, "", std::nullopt}, "alsa:hw:3,0", "alsa", "card 3"}),
    CaseName());

} // namespace
