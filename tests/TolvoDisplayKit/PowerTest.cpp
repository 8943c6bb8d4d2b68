/*
 * Checks what Power answers about mains, the lid and other monitors. Mains and lid come from small
 * file trees written under a temporary root, in the layout Linux uses below /sys and /proc; the
 * readers take that root as an argument. Lid sensors are asked in order until one knows, and
 * monitors are read from the simulated display server. Missing information reads as no, but a
 * readable supply folder without a battery means the computer runs on mains.
 */
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TolvoDisplayKit/Power.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "platform/power/LidSensor.h"
#include "platform/power/ProcfsLidSensor.h"
#include "platform/power/SysfsPowerSupplies.h"
#include "support/CaseName.h"
#include "support/SimDisplayServer.h"

namespace {

using testCases::PrintTo;

using Files = std::vector<std::pair<std::string, std::string>>; // path under the root, text

struct TreeCase
{
    std::string name;
    Files files;
    bool onAC;
    bool lidClosed;
};

// Both folders must stay relative: joining an absolute path to the root would replace the root and
// lead to the real system.
const std::string supplyFolder = "sys/class/power_supply/";
const std::string lidFolder = "proc/acpi/button/lid/";

Files laptop(const std::string &mainsOnline)
{
    return {{supplyFolder + "AC/type", "Mains\n"},
            {supplyFolder + "AC/online", mainsOnline + "\n"},
            {supplyFolder + "BAT0/type", "Battery\n"},
            {supplyFolder + "BAT0/present", "1\n"},
            {supplyFolder + "BAT0/status", "Discharging\n"}};
}

// Takes the first list by value, so it can be extended and returned without touching the caller's.
Files with(Files files, const Files &more)
{
    files.insert(files.end(), more.begin(), more.end());
    return files;
}

class PowerOnFixtureTrees : public testing::TestWithParam<TreeCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const auto &[path, text] : GetParam().files) {
            const std::filesystem::path file = rootPath() / path;
            std::filesystem::create_directories(file.parent_path());
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before a reader opens the file.
            std::ofstream(file) << text;
        }
    }

    std::filesystem::path rootPath() const { return root.path().toStdString(); }

    QTemporaryDir root;
    SimDisplayServer displays;
};

TEST_P(PowerOnFixtureTrees, ReadMainsAndLid)
{
    const SysfsPowerSupplies supplies(rootPath());
    const ProcfsLidSensor lid(rootPath());
    // The supplies, the sensor and the displays are created before Power, so they outlive it.
    const Power power({supplies, {&lid}, displays});

    EXPECT_EQ(power.onAC(), GetParam().onAC);
    EXPECT_EQ(power.lidClosed(), GetParam().lidClosed);
}

// The .keep file makes the supply folder exist without adding a supply, which separates a desktop
// from NothingMounted. In ChargingOverUsbC the AC adapter is offline, but the USB source reads 1,
// and one source online is enough. In BatterySlotEmpty, present is 0, so the battery does not
// count and the computer is on mains although AC/online is 0. A lid state counts only with a word
// after "state:": "closed" alone, an empty file and a bare "state:" give no answer, and the next
// lid is tried.
INSTANTIATE_TEST_SUITE_P(
    Power,
    PowerOnFixtureTrees,
    testing::Values(
        // No information at all reads "no".
        TreeCase{"NothingMounted", {}, false, false},
        TreeCase{"SupplyFolderUnreadable",
                 {{"sys/class/power_supply", "not a folder"}},
                 false,
                 false},
        // A desktop or a virtual machine lists no battery: it runs on mains.
        TreeCase{"DesktopWithoutSupplies", {{supplyFolder + ".keep", ""}}, true, false},
        TreeCase{"LaptopOnMains", laptop("1"), true, false},
        TreeCase{"LaptopOnBattery", laptop("0"), false, false},
        TreeCase{"ChargingOverUsbC",
                 with(laptop("0"),
                      {{supplyFolder + "ucsi-source-psy-1/type", "USB\n"},
                       {supplyFolder + "ucsi-source-psy-1/online", "1\n"}}),
                 true,
                 false},
        TreeCase{"BatterySlotEmpty",
                 {{supplyFolder + "AC/type", "Mains\n"},
                  {supplyFolder + "AC/online", "0\n"},
                  {supplyFolder + "BAT1/type", "Battery\n"},
                  {supplyFolder + "BAT1/present", "0\n"}},
                 true,
                 false},
        // A wireless mouse's battery does not power the computer.
        TreeCase{"DesktopWithAMouseBattery",
                 {{supplyFolder + "hidpp_battery_0/type", "Battery\n"},
                  {supplyFolder + "hidpp_battery_0/scope", "Device\n"},
                  {supplyFolder + "hidpp_battery_0/online", "1\n"}},
                 true,
                 false},
        TreeCase{"LidClosed",
                 with(laptop("1"), {{lidFolder + "LID0/state", "state:      closed\n"}}),
                 true,
                 true},
        TreeCase{"LidOpen",
                 with(laptop("0"), {{lidFolder + "LID0/state", "state:      open\n"}}),
                 false,
                 false},
        TreeCase{"LidStateUnreadable",
                 with(laptop("1"),
                      {{lidFolder + "LID0/state", "closed\n"}, {lidFolder + "LID1/state", ""}}),
                 true,
                 false},
        TreeCase{"FirstReadableLidAnswers",
                 with(laptop("1"),
                      {{lidFolder + "LID0/state", "state:\n"},
                       {lidFolder + "LID1/state", "state: closed\n"}}),
                 true,
                 true}),
    CaseName());

// A lid sensor with a set answer; nullopt stands for a sensor that does not know.
class FixedLid final : public LidSensor
{
public:
    explicit FixedLid(std::optional<bool> closed)
        : m_closed(closed)
    {}

    std::optional<bool> lidClosed() const override { return m_closed; }

private:
    std::optional<bool> m_closed;
};

// The open and closed sensors swap places between the first two checks, so the order alone decides
// the answer. When no sensor knows, the lid counts as open.
TEST(PowerLid, TheFirstSensorThatKnowsAnswers)
{
    SimDisplayServer displays;
    const SysfsPowerSupplies supplies("/nonexistent");
    const FixedLid unknown(std::nullopt);
    const FixedLid open(false);
    const FixedLid closed(true);
    EXPECT_FALSE(Power({supplies, {&unknown, &open, &closed}, displays}).lidClosed());
    EXPECT_TRUE(Power({supplies, {&unknown, &closed, &open}, displays}).lidClosed());
    EXPECT_FALSE(Power({supplies, {&unknown}, displays}).lidClosed());
}

struct MonitorCase
{
    std::string name;
    std::vector<std::pair<bool, std::uint32_t>> displays; // built in, vendor
    bool other;
};

class OtherMonitor : public testing::TestWithParam<MonitorCase>
{};

// The displays are set side by side, each 1000 points wide, so that none overlaps another. No
// supplies or lid sensors are needed for this question.
TEST_P(OtherMonitor, CountsNeitherBuiltInNorOurOwnDisplays)
{
    SimDisplayServer displays;
    double x = 0;
    for (const auto &[builtin, vendor] : GetParam().displays) {
        displays.addDisplay({x, 0, 1000, 800}, builtin, vendor);
        x += 1000;
    }
    const SysfsPowerSupplies supplies("/nonexistent");
    EXPECT_EQ(Power({supplies, {}, displays}).hasOtherMonitor(), GetParam().other);
}

// Taken from VirtualDisplay, so the cases follow if the vendor number changes.
constexpr std::uint32_t ours = VirtualDisplay::vendor;

// Only a built-in display or one with exactly our vendor number is left out. A virtual display of
// another program counts as a monitor, and so does one that reports vendor 0.
INSTANTIATE_TEST_SUITE_P(
    Power,
    OtherMonitor,
    testing::Values(
        MonitorCase{"NoDisplays", {}, false},
        MonitorCase{"BuiltInAndOurs", {{true, 0x0610}, {false, ours}}, false},
        MonitorCase{"ExternalMonitor", {{true, 0x0610}, {false, ours}, {false, 0x10AC}}, true},
        MonitorCase{"AnotherVirtualDisplayProgram", {{true, 0x0610}, {false, 0x1234}}, true},
        MonitorCase{"MonitorWithoutVendor", {{false, 0}}, true}),
    CaseName());

} // namespace
