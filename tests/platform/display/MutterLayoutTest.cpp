/*
 * Checks how the compositor's display state is read and how a new arrangement is written back. The
 * tests turn the sample text into a GVariant with parse, some after editing it, and hand it to
 * MutterLayout::read; the layout then answers for monitors, regions and rectangles. Replies of the
 * wrong shape or beyond the size limit give no layout. The last test takes the way back, from a
 * layout and changed regions to the request, compared as printed text.
 */
#include <glib.h>

#include <gtest/gtest.h>

#include "platform/display/MutterLayout.h"
#include "platform/glib/GLibHandles.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

// A reply of the display configuration's GetCurrentState as the compositor sends it: a laptop
// panel at scale 2, a projector that mirrors it, and a virtual monitor turned a quarter.
constexpr const char *currentState = R"((uint32 7,
  [(('eDP-1', 'BOE', '0x0a1c', '0x00000000'),
    [('2880x1800@60', 2880, 1800, 60.0, 2.0, [1.0, 2.0], {'is-current': <true>}),
     ('1920x1200@60', 1920, 1200, 60.0, 1.0, [1.0], @a{sv} {})],
    {'is-builtin': <true>, 'display-name': <'Built-in display'>}),
   (('HDMI-1', 'GSM', 'LG', '0x01'),
    [('2880x1800@60', 2880, 1800, 60.0, 1.0, [1.0], {'is-current': <true>})],
    @a{sv} {}),
   (('Meta-1', 'MetaVendor', 'Virtual remote monitor', '0x000001'),
    [('1280x732@60', 1280, 732, 60.0, 1.0, [1.0], {'is-current': <true>})],
    {'display-name': <'MetaVendor'>}),
   (('DP-2', 'DEL', 'U2720Q', '0x02'),
    [('3840x2160@60', 3840, 2160, 60.0, 1.0, [1.0], @a{sv} {})],
    @a{sv} {})],
  [(0, 0, 2.0, uint32 0, true, [('eDP-1', 'BOE', '0x0a1c', '0x00000000'),
                                ('HDMI-1', 'GSM', 'LG', '0x01')], @a{sv} {}),
   (1440, 0, 1.0, uint32 1, false, [('Meta-1', 'MetaVendor', 'Virtual remote monitor',
                                     '0x000001')], @a{sv} {})],
  {'layout-mode': <uint32 1>}))";

// No type is given, so it is inferred from the text. That is why the sample spells out uint32 and
// marks empty dictionaries with @a{sv}.
glib::GVariantPtr parse(const char *text)
{
    GError *error = nullptr;
    glib::GVariantPtr value(g_variant_parse(nullptr, text, nullptr, nullptr, &error));
    const glib::GErrorPtr failure(error);
    // The message is evaluated only when the expectation fails, so a null failure is not
    // dereferenced.
    EXPECT_FALSE(failure) << failure->message;
    return value;
}

std::string print(GVariant *value)
{
    // FALSE leaves out type annotations: a uint32 7 prints as 7 and an empty dictionary as {}.
    const glib::GCharPtr text(g_variant_print(value, FALSE));
    return text.get();
}

TEST(MutterLayout, ReadsMonitorsModesAndRegions)
{
    // The parsed reply is freed at the end of this statement, so the layout has to hold copies of
    // what it keeps.
    const auto layout = MutterLayout::read(parse(currentState).get());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->serial, 7u);
    EXPECT_TRUE(layout->logicalLayout);
    ASSERT_EQ(layout->monitors.size(), 4u);

    const MutterMonitor *panel = layout->monitor("eDP-1");
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->builtin);
    EXPECT_EQ(panel->displayName, "Built-in display");
    EXPECT_EQ(panel->modeId, "2880x1800@60") << "the current mode, not the first";
    EXPECT_EQ(panel->pixelsWide, 2880);
    EXPECT_FALSE(layout->monitor("HDMI-1")->builtin);
    EXPECT_EQ(layout->monitor("DP-2")->modeId, "") << "no current mode: off";
    EXPECT_FALSE(layout->monitor("DP-3"));

    ASSERT_EQ(layout->logicalMonitors.size(), 2u);
    // The mirroring projector shares the panel's region. The answer points into the layout's own
    // list and is good only as long as that list.
    EXPECT_EQ(layout->logicalMonitorOf("HDMI-1"), &layout->logicalMonitors[0]);
    EXPECT_TRUE(layout->logicalMonitors[0].primary);
    EXPECT_FALSE(layout->logicalMonitorOf("DP-2"));
}

struct RectCase
{
    std::string name;
    // GVariant text that takes the place of the sample's layout mode.
    const char *layoutMode;
    std::size_t region;
    PixelRect rect;
};

class MutterLayoutRect : public testing::TestWithParam<RectCase>
{};

// A region spans its first monitor's mode, divided by its scale in the logical layout mode,
// its sides swapped when turned a quarter.
TEST_P(MutterLayoutRect, SpansTheModeAsTheLayoutModeCountsIt)
{
    std::string text = currentState;
    // The text to replace is 10 characters long and stands only at layout-mode; the other uint32
    // values have no angle bracket before them.
    text.replace(text.find("<uint32 1>"), 10, GetParam().layoutMode);
    const auto layout = MutterLayout::read(parse(text.c_str()).get());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->rect(layout->logicalMonitors.at(GetParam().region)), GetParam().rect);
}

// Region 0 has a mode of 2880 × 1800 at scale 2: 1440 × 900 in the logical mode, undivided in the
// physical one. Region 1 has transform 1, so 1280 × 732 becomes 732 × 1280 while its origin stays
// at 1440, 0.
INSTANTIATE_TEST_SUITE_P(
    MutterLayout,
    MutterLayoutRect,
    testing::Values(RectCase{"LogicalScaled", "<uint32 1>", 0, {0, 0, 1440, 900}},
                    RectCase{"PhysicalScaled", "<uint32 2>", 0, {0, 0, 2880, 1800}},
                    RectCase{"TurnedAQuarter", "<uint32 1>", 1, {1440, 0, 732, 1280}}),
    CaseName());

TEST(MutterLayout, RefusesWhatIsNotTheCurrentState)
{
    EXPECT_FALSE(MutterLayout::read(nullptr));
    EXPECT_FALSE(MutterLayout::read(parse("(uint32 1, 'monitors')").get()));
}

// The compositor's reply is walked only within its bound: here a vendor name swells it.
TEST(MutterLayout, RefusesAReplyLargerThanItsBound)
{
    const auto withVendorOf = [](std::size_t characters) {
        std::string text = currentState;
        // Replaces the first 'BOE' only, the one in the monitor list; the region further down
        // keeps its own.
        text.replace(text.find("'BOE'"), 5, "'" + std::string(characters, 'v') + "'");
        return parse(text.c_str());
    };
    // Leaves 4096 bytes for the rest of the reply, so the whole comes close under the limit. The
    // size checks here and below make sure that it is the limit which decides.
    const glib::GVariantPtr within = withVendorOf(MutterLayout::replyMaxBytes - 4096);
    ASSERT_LE(g_variant_get_size(within.get()), MutterLayout::replyMaxBytes);
    const auto layout = MutterLayout::read(within.get());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->monitor("eDP-1")->vendor.size(), MutterLayout::replyMaxBytes - 4096);

    const glib::GVariantPtr beyond = withVendorOf(MutterLayout::replyMaxBytes);
    ASSERT_GT(g_variant_get_size(beyond.get()), MutterLayout::replyMaxBytes);
    EXPECT_FALSE(MutterLayout::read(beyond.get()));
}

// The request repeats serial 7 from the state it was built on and names each monitor by connector
// and current mode. DP-2 is off and in no region, so it does not appear. Only the moved x differs
// from the state read, 2880 in place of 1440.
TEST(MutterLayout, AsksForTheArrangementForThisSessionInTheCurrentModes)
{
    const auto layout = MutterLayout::read(parse(currentState).get());
    ASSERT_TRUE(layout);
    std::vector<MutterLogicalMonitor> arrangement = layout->logicalMonitors;
    arrangement[1].x = 2880;
    const glib::GVariantPtr request(
        glib::adoptVariant(temporaryConfiguration(*layout, arrangement)));

    EXPECT_EQ(print(request.get()),
              "(7, 1, [(0, 0, 2.0, 0, true, [('eDP-1', '2880x1800@60', {}), "
              "('HDMI-1', '2880x1800@60', {})]), "
              "(2880, 0, 1.0, 1, false, [('Meta-1', '1280x732@60', {})])], {})");
}

} // namespace
