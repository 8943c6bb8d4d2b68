/*
 * Builds virtual displays against the simulated server and checks what the server was told.
 * Accepted sizes are read back from the server's descriptor and mode. Refused ones, caused by a
 * fault set beforehand or by the size itself, must throw a failure with the right kind and text
 * and leave the main display alone online. The last test pins the largest size still accepted,
 * right below the smallest one the refusals name as too large.
 */
#include <functional>
#include <ostream>
#include <string>

#include "DisplayFixture.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

struct CreationCase
{
    std::string name;
    std::int32_t pointsWide;
    std::int32_t pointsHigh;
    // Maximum in pixels, two per point. It leaves room to grow: 1280 × 732 and 640 × 400 both
    // expect 3840 × 2400, which is 1920 × 1200 points, while 2560 × 1440 expects its own doubled
    // size, 5120 × 2880.
    std::uint32_t maxPixelsWide;
    std::uint32_t maxPixelsHigh;
    double heightMm;
};

class CreationNumbers : public DisplayFixture, public testing::WithParamInterface<CreationCase>
{};

TEST_P(CreationNumbers, DescribeTheDisplayToTheServer)
{
    const CreationCase &c = GetParam();
    const VirtualDisplay display(platform(),
                                 "Pendrowel Standby",
                                 c.pointsWide,
                                 c.pointsHigh,
                                 60.0,
                                 900);

    const SimDisplayServer::Display *shown = sim.display(display.displayID());
    // Stops the test here if the server does not know the id, because the next line dereferences
    // the pointer.
    ASSERT_NE(shown, nullptr);
    const VirtualDisplayDescriptor &descriptor = *shown->descriptor;
    EXPECT_EQ(descriptor.name, "Pendrowel Standby");
    EXPECT_EQ(descriptor.vendorId, 0x7B3Du);
    EXPECT_EQ(descriptor.productId, 1u);
    EXPECT_EQ(descriptor.serial, 900u);
    EXPECT_EQ(descriptor.maxPixelsWide, c.maxPixelsWide);
    EXPECT_EQ(descriptor.maxPixelsHigh, c.maxPixelsHigh);
    EXPECT_DOUBLE_EQ(descriptor.widthMm, 330);
    // The width is 330 mm for all three cases and the height follows the shape in points, not that
    // of the maximum pixels: 330 × 732 / 1280 = 188.71875, which the table rounds to 188.72. The
    // tolerance covers that rounding.
    EXPECT_NEAR(descriptor.heightMm, c.heightMm, 0.005);
    EXPECT_DOUBLE_EQ(descriptor.red.x, 0.64);
    EXPECT_DOUBLE_EQ(descriptor.whitePoint.y, 0.3290);
    EXPECT_EQ(shown->mode->pointsWide, c.pointsWide);
    EXPECT_EQ(shown->mode->pointsHigh, c.pointsHigh);
    EXPECT_DOUBLE_EQ(shown->mode->refreshRate, 60.0);
    EXPECT_EQ(display.pointsWide(), c.pointsWide);
    EXPECT_TRUE(display.isOnline());
}

INSTANTIATE_TEST_SUITE_P(VirtualDisplay,
                         CreationNumbers,
                         testing::Values(CreationCase{"Session", 1280, 732, 3840, 2400, 188.72},
                                         CreationCase{"Large", 2560, 1440, 5120, 2880, 185.63},
                                         CreationCase{"Standby", 640, 400, 3840, 2400, 206.25}),
                         CaseName());

struct RefusalCase
{
    std::string name;
    // Applied to the simulated server before the display is made, since the constructor is what
    // has to fail.
    std::function<void(SimDisplayServer::Faults &)> fault;
    std::int32_t pointsWide;
    std::int32_t pointsHigh;
    VirtualDisplay::Failure::Kind kind;
    std::string text;
};

class CreationRefusals : public DisplayFixture, public testing::WithParamInterface<RefusalCase>
{};

TEST_P(CreationRefusals, ThrowTheirFailureAndLeaveNothingBehind)
{
    const RefusalCase &c = GetParam();
    c.fault(sim.faults);
    try {
        make(c.pointsWide, c.pointsHigh);
        // Reached only when nothing was thrown. FAIL also returns from the test, so the check of
        // the online displays is skipped then.
        FAIL() << "created";
    } catch (const VirtualDisplay::Failure &failure) {
        // The kind alone makes two failures comparable; the text is checked separately below.
        EXPECT_EQ(failure, VirtualDisplay::Failure(c.kind));
        EXPECT_EQ(failure.description(), c.text);
    }
    // A display the server had already accepted before a later step failed must be gone again too.
    EXPECT_EQ(sim.onlineDisplays(), std::vector<DisplayId>{mainDisplay});
}

// Shared by the server's own refusal and by the three sizes that are turned down without asking
// it, so a caller sees no difference between them.
const char *const refusedCreateText = "the desktop refused to create the virtual display";

INSTANTIATE_TEST_SUITE_P(
    VirtualDisplay,
    CreationRefusals,
    testing::Values(
        RefusalCase{"NoSupport",
                    [](auto &faults) { faults.unsupported = true; },
                    1280,
                    732,
                    VirtualDisplay::Failure::Kind::unavailable,
                    "this desktop has no virtual display support"},
        RefusalCase{"ServerRefusesTheDisplay",
                    [](auto &faults) { faults.refuseCreate = true; },
                    1280,
                    732,
                    VirtualDisplay::Failure::Kind::refusedCreate,
                    refusedCreateText},
        RefusalCase{"ServerRefusesTheMode",
                    [](auto &faults) {
                        // Refuses every mode while creation itself stays allowed, which is why
                        // this case expects a different kind from the one above it.
                        faults.refuseMode = [](const DisplayMode &) {
                            return true;
                        };
                    },
                    1280,
                    732,
                    VirtualDisplay::Failure::Kind::refusedSettings,
                    "the desktop refused the display size"},
        // Sizes the server is never asked about: no division by zero, nothing X cannot carry.
        RefusalCase{"ZeroWidth",
                    noFault,
                    0,
                    732,
                    VirtualDisplay::Failure::Kind::refusedCreate,
                    refusedCreateText},
        RefusalCase{"NegativeHeight",
                    noFault,
                    1280,
                    -1,
                    VirtualDisplay::Failure::Kind::refusedCreate,
                    refusedCreateText},
        RefusalCase{"PixelsBeyond16Bits",
                    noFault,
                    16384,
                    732,
                    VirtualDisplay::Failure::Kind::refusedCreate,
                    refusedCreateText}),
    CaseName());

// The bound is a signed 16-bit pixel count: 16383 points are 32766 pixels and fit under 32767,
// while 16384 points would be 32768 and are refused above.
TEST_F(DisplayFixture, LargestSizeThatFitsSixteenBitPixelsIsMade)
{
    const auto display = make(16383, 16383);
    EXPECT_EQ(sim.display(display->displayID())->descriptor->maxPixelsWide, 32766u);
}

} // namespace
