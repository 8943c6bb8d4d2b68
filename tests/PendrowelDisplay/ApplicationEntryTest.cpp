/*
 * Checks the desktop entry text made for an application bundle by reading it back through the
 * helpers in desktopentry. Each bundle path must survive the escaping and come out unchanged in
 * the executable's and the icon's path. Paths that can't be written on one line, or are not
 * absolute, must give no entry.
 */
#include <string>

#include <gtest/gtest.h>

#include "DesktopEntryReading.h"
#include "PendrowelDisplay/live/ApplicationEntry.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

struct BundleCase
{
    std::string name;
    std::string bundle;
};

class ApplicationEntryPaths : public ::testing::TestWithParam<BundleCase>
{};

// A desktop that reads the entry runs the bundle's executable and shows the bundle's icon,
// whatever characters the bundle's path holds.
TEST_P(ApplicationEntryPaths, RunsTheBundlesExecutableWithItsIcon)
{
    const std::string &bundle = GetParam().bundle;
    const std::optional<std::string> entry = ApplicationEntry::text(bundle);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->starts_with("[Desktop Entry]\nType=Application\n")) << *entry;
    EXPECT_EQ(desktopentry::value(*entry, "Name"), "Pendrowel Display");
    // Exec carries two layers, string escapes around a quoted argument, and both are undone here.
    // Icon is a plain string value, so only the first is.
    EXPECT_EQ(desktopentry::unquotedExec(desktopentry::value(*entry, "Exec")),
              bundle + "/Contents/MacOS/pendrowel-display")
        << *entry;
    EXPECT_EQ(desktopentry::unescaped(desktopentry::value(*entry, "Icon")),
              bundle + "/Contents/Resources/pendrowel-display.svg");
}

// Each path holds a character that needs care in Exec. For "/home/100%/%f" each percent sign must
// be doubled, since the reader rejects a single one.
INSTANTIATE_TEST_SUITE_P(
    Bundles,
    ApplicationEntryPaths,
    ::testing::Values(BundleCase{"Home", "/home/ann/Applications/Pendrowel Display.app"},
                      BundleCase{"System", "/opt/Pendrowel Display.app"},
                      BundleCase{"Quote", "/home/say \"hi\"/Pendrowel Display.app"},
                      BundleCase{"Dollar", "/home/$USER/Pendrowel Display.app"},
                      BundleCase{"Backslash", "/home/back\\slash/Pendrowel Display.app"},
                      BundleCase{"Percent", "/home/100%/%f/Pendrowel Display.app"}),
    CaseName());

TEST(ApplicationEntry, ARelativeOrMultiLinePathHasNoEntry)
{
    EXPECT_EQ(ApplicationEntry::text("Applications/Pendrowel Display.app"), std::nullopt);
    // Written as it is, this path would end its line and start a second Exec key that runs another
    // program.
    EXPECT_EQ(ApplicationEntry::text("/home/a\nExec=/bin/false/Pendrowel Display.app"),
              std::nullopt);
    EXPECT_EQ(ApplicationEntry::text("/home/a\rb/Pendrowel Display.app"), std::nullopt);
}

} // namespace
