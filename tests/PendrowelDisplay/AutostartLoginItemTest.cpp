/*
 * Exercises the login item against a real autostart folder inside a temporary directory. The tests
 * enable and disable the item and then look at the entry file, or write an entry by hand and ask
 * whether it counts as enabled. Paths with special characters are read back through desktopentry,
 * so the quoting is checked by its meaning and not by its exact text. The last test changes the
 * process's environment and restores it.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "DesktopEntryReading.h"
#include "PendrowelDisplay/live/AutostartLoginItem.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;
namespace fs = std::filesystem;

// A missing file reads as empty text and so gives an empty value, which unquotedExec turns into
// nullopt: a comparison then fails instead of crashing.
std::string execValue(const fs::path &entry)
{
    std::ifstream file(entry);
    return desktopentry::value(std::string(std::istreambuf_iterator<char>(file), {}), "Exec");
}

class AutostartTest : public ::testing::Test
{
protected:
    // Not created here, so a test starts without the folder, and enabling the item has to make it.
    fs::path folder() const { return fs::path(m_home.path().toStdString()) / "autostart"; }

    fs::path entry() const { return folder() / AutostartLoginItem::fileName; }

    // Puts an entry in place without going through the login item, to test the reading alone.
    void writeEntry(const std::string &text)
    {
        fs::create_directories(folder());
        std::ofstream(entry()) << text;
    }

    AutostartLoginItem item(const fs::path &executable = "/opt/Pendrowel Display.app/Contents/"
                                                         "MacOS/Pendrowel Display")
    {
        return AutostartLoginItem(folder(), executable);
    }

private:
    QTemporaryDir m_home;
};

struct PathCase
{
    std::string name;
    std::string path;
};

class AutostartPaths : public AutostartTest, public ::testing::WithParamInterface<PathCase>
{};

// The full cycle for one path: off at first, on once the entry is written, off again once it is
// removed.
TEST_P(AutostartPaths, RegisterWritesAnEntryRunningThePathAndUnregisterRemovesIt)
{
    AutostartLoginItem login = item(GetParam().path);
    EXPECT_FALSE(login.isEnabled());
    login.enable();
    ASSERT_TRUE(fs::is_regular_file(entry()));
    EXPECT_EQ(desktopentry::unquotedExec(execValue(entry())), GetParam().path)
        << execValue(entry());
    EXPECT_TRUE(login.isEnabled());
    // No partial file may be left beside the finished entry.
    EXPECT_FALSE(fs::exists(folder() / "pendrowel-display.desktop.partial"));
    login.disable();
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_FALSE(login.isEnabled());
}

// Quote, dollar, backslash and backquote need a backslash inside a quoted Exec argument, and a
// percent sign must be doubled. "All" mixes them, to catch an escape that spoils another.
INSTANTIATE_TEST_SUITE_P(
    Executables,
    AutostartPaths,
    ::testing::Values(PathCase{"Plain", "/usr/bin/pendrowel-display"},
                      PathCase{"Space",
                               "/opt/Pendrowel Display.app/Contents/MacOS/Pendrowel Display"},
                      PathCase{"Quote", "/opt/say \"hi\"/run"},
                      PathCase{"Dollar", "/opt/$HOME/run"},
                      PathCase{"Backslash", "/opt/back\\slash/run"},
                      PathCase{"Backquote", "/opt/`id`/run"},
                      PathCase{"Percent", "/opt/100%/%f"},
                      PathCase{"All", "/opt/a \"b\" $c \\d `e` %f"}),
    CaseName());

// A line break would split the Exec value over two lines, and a relative path depends on the
// working directory. Enabling does nothing then, and does not throw.
TEST_F(AutostartTest, ARelativeOrMultiLinePathIsNotWritten)
{
    for (const char *path : {"bin/pendrowel-display", "/opt/two\nlines", "/opt/cr\rhere"}) {
        AutostartLoginItem login = item(path);
        login.enable();
        EXPECT_FALSE(fs::exists(entry())) << path;
        EXPECT_FALSE(login.isEnabled()) << path;
    }
}

struct EntryCase
{
    std::string name;
    std::string text;
    bool enabled;
};

class AutostartEntries : public AutostartTest, public ::testing::WithParamInterface<EntryCase>
{};

TEST_P(AutostartEntries, EnabledMeansPresentAndNotHidden)
{
    writeEntry(GetParam().text);
    EXPECT_EQ(item().isEnabled(), GetParam().enabled);
}

// Only Hidden=true in the main group turns the item off, with or without spaces around the equals
// sign. The same line under "Desktop Action New" belongs to another group and is ignored, and an
// empty file still counts as present.
INSTANTIATE_TEST_SUITE_P(
    Texts,
    AutostartEntries,
    ::testing::Values(
        EntryCase{"Ours", "[Desktop Entry]\nType=Application\nExec=/usr/bin/x\n", true},
        EntryCase{"Hidden", "[Desktop Entry]\nType=Application\nHidden=true\n", false},
        EntryCase{"HiddenWithSpaces", "[Desktop Entry]\nHidden = true\n", false},
        EntryCase{"HiddenFalse", "[Desktop Entry]\nHidden=false\n", true},
        EntryCase{"HiddenInAnotherGroup",
                  "[Desktop Entry]\nExec=/usr/bin/x\n[Desktop Action New]\nHidden=true\n",
                  true},
        EntryCase{"Empty", "", true}),
    CaseName());

TEST_F(AutostartTest, AnEntryBeyondTheReadLimitIsOnlyReadSoFar)
{
    // Hidden only after 64 KiB of one long line: never reached.
    writeEntry("[Desktop Entry]\nName=" + std::string(200 * 1024, 'x') + "\nHidden=true\n");
    // The Hidden line starts some 200 KiB in, well past the limit, so the entry counts as not
    // hidden.
    EXPECT_TRUE(item().isEnabled());
}

TEST_F(AutostartTest, ABlockedFolderLeavesTheItemOff)
{
    // A file where the folder should be.
    fs::create_directories(folder().parent_path());
    // With a plain file under the folder's name the directory can't be created; enabling must fail
    // quietly and leave the item off.
    std::ofstream(folder()) << "not a folder";
    AutostartLoginItem login = item();
    login.enable();
    EXPECT_FALSE(login.isEnabled());
    fs::remove(folder());

    // A folder where the entry should be.
    fs::create_directories(entry());
    // The same item is tried again, now with a directory under the entry's own name. Its mere
    // existence must not count as enabled.
    login.enable();
    EXPECT_FALSE(login.isEnabled());
}

TEST_F(AutostartTest, TheFolderComesFromTheConfigurationHome)
{
    // Copied into strings, because the pointer getenv returns may not outlive the setenv calls
    // below.
    const std::optional<std::string> config = std::getenv("XDG_CONFIG_HOME")
        ? std::optional<std::string>(std::getenv("XDG_CONFIG_HOME"))
        : std::nullopt;
    const std::optional<std::string> home =
        std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", "/tmp/config-home", 1);
    ::setenv("HOME", "/tmp/home", 1);
    EXPECT_EQ(AutostartLoginItem::standardFolder(), fs::path("/tmp/config-home/autostart"));
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    // A relative XDG_CONFIG_HOME is ignored, and the folder falls back to .config under HOME.
    EXPECT_EQ(AutostartLoginItem::standardFolder(), fs::path("/tmp/home/.config/autostart"));
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "relative-home", 1);
    // With neither variable usable, the result may come from elsewhere or be empty, but it must
    // not be relative.
    EXPECT_TRUE(AutostartLoginItem::standardFolder().is_absolute()
                || AutostartLoginItem::standardFolder().empty());
    // The environment belongs to the whole process, so later tests would see these values. The
    // checks above are EXPECTs, which do not leave the test, so the restoring is reached even when
    // one fails.
    config ? (void)::setenv("XDG_CONFIG_HOME", config->c_str(), 1)
           : (void)::unsetenv("XDG_CONFIG_HOME");
    home ? (void)::setenv("HOME", home->c_str(), 1) : (void)::unsetenv("HOME");
}

} // namespace
