#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include "TolvoStream/updater/Updater.h"
#include "support/LookUntil.h"
#include "support/StandInProcess.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a process that ends during the scan, or a
// /proc entry without a cmdline, simply does not match.
std::string readFile(const fs::path &path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The waiting shell, found by its arguments: the pid it waits for and the bundle's executable.
bool relaunchShellRuns(pid_t waitedFor, const fs::path &bundle)
{
    const fs::path executable = bundle / "Contents/MacOS" / Updater::executableName;
    std::error_code error;
    // With the error_code overload a /proc that cannot be opened gives an empty range, and the
    // result is false.
    for (const auto &entry : fs::directory_iterator("/proc", error)) {
        std::string arguments = readFile(entry.path() / "cmdline");
        // Arguments in cmdline are separated by NUL bytes, so this matches the pid directly
        // followed by the executable's path as the next argument.
        if (arguments.find(std::to_string(waitedFor) + '\0' + executable.native())
            != std::string::npos) {
            return true;
        }
    }
    return false;
}

class UpdaterRelaunch : public testing::Test
{
protected:
    // A bundle whose executable writes, into the marker, whether the old process was still there.
    void makeBundle(const fs::path &bundle, pid_t old)
    {
        fs::create_directories(bundle / "Contents/MacOS");
        const fs::path executable = bundle / "Contents/MacOS" / Updater::executableName;
        // kill -0 sends no signal and only tells whether the process exists. The state goes to a
        // .part file that is then renamed, so a test that sees the marker never reads it half
        // written.
        std::ofstream(executable) << "#!/bin/sh\nif kill -0 " << old
                                  << " 2>/dev/null; then state=early; else state=after; fi\n"
                                  << "echo $state > '" << marker.native() << ".part'\n"
                                  << "mv '" << marker.native() << ".part' '" << marker.native()
                                  << "'\n";
        fs::permissions(executable, fs::perms(0755));
    }

    // The order of these members matters: root is taken from temporary, and marker from root.
    QTemporaryDir temporary;
    fs::path root = temporary.path().toStdString();
    fs::path marker = root / "marker";
};

TEST_F(UpdaterRelaunch, TheNewCopyStartsOnlyAfterTheOldProcessHasEnded)
{
    StandInProcess old;
    const fs::path bundle = root / "Pendrowel Display.app";
    makeBundle(bundle, old.pid());

    ASSERT_TRUE(Updater::relaunch(bundle, old.pid()));
    // The shell waits while the old process lives.
    ASSERT_TRUE(lookUntil([&] { return relaunchShellRuns(old.pid(), bundle); }));
    // Checked while the shell is known to be waiting, so a missing marker means that the new copy
    // was held back.
    EXPECT_FALSE(fs::exists(marker));

    old.end();
    ASSERT_TRUE(lookUntil([&] { return fs::exists(marker); }));
    EXPECT_EQ(readFile(marker), "after\n");
}

TEST_F(UpdaterRelaunch, TheBundlePathIsAnArgumentNeverPartOfTheScript)
{
    StandInProcess old;
    // Pasted into the text of a script, this name would end quotes, run touch or expand $1. Passed
    // as an argument it stays one path, and the executable inside it is found and run.
    const fs::path bundle = root / "It's \"$(touch injected)\" `touch injected`; $1.app";
    makeBundle(bundle, old.pid());

    ASSERT_TRUE(Updater::relaunch(bundle, old.pid()));
    old.end();
    ASSERT_TRUE(lookUntil([&] { return fs::exists(marker); }));
    EXPECT_EQ(readFile(marker), "after\n");
    // touch is given a relative name, so the file would appear in the working directory of the
    // shell that ran it; both likely places are checked.
    EXPECT_FALSE(fs::exists(root / "injected"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "injected"));
}

} // namespace
