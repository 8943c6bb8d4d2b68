#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "TolvoStream/Updater.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path &path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the event loop until `done` holds, looking again every few milliseconds; false when it
// still does not hold after the safety net. (Neither /proc nor a process's end sends events.)
bool waitUntil(const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer safetyNet;
    safetyNet.setSingleShot(true);
    QObject::connect(&safetyNet, &QTimer::timeout, &loop, &QEventLoop::quit);
    look.start(std::chrono::milliseconds(10));
    safetyNet.start(std::chrono::seconds(20));
    if (!done()) {
        loop.exec();
    }
    return done();
}

// The waiting shell, found by its arguments: the pid it waits for and the bundle.
bool relaunchShellRuns(pid_t waitedFor, const fs::path &bundle)
{
    std::error_code error;
    for (const auto &entry : fs::directory_iterator("/proc", error)) {
        std::string arguments = readFile(entry.path() / "cmdline");
        if (arguments.find(std::to_string(waitedFor) + '\0' + bundle.native()) != std::string::npos) {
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
        const fs::path executable = bundle / "Contents/MacOS/pendrowel-display";
        std::ofstream(executable) << "#!/bin/sh\nif kill -0 " << old
                                  << " 2>/dev/null; then state=early; else state=after; fi\n"
                                  << "echo $state > '" << marker.native() << ".part'\n"
                                  << "mv '" << marker.native() << ".part' '" << marker.native()
                                  << "'\n";
        fs::permissions(executable, fs::perms(0755));
    }

    // A stand-in for the old process, a child of the test so that the test reaps it.
    pid_t startOld()
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::pause();
            ::_exit(0);
        }
        return pid;
    }

    void endOld(pid_t pid)
    {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }

    QTemporaryDir temporary;
    fs::path root = temporary.path().toStdString();
    fs::path marker = root / "marker";
};

TEST_F(UpdaterRelaunch, TheNewCopyStartsOnlyAfterTheOldProcessHasEnded)
{
    const pid_t old = startOld();
    const fs::path bundle = root / "Pendrowel Display.app";
    makeBundle(bundle, old);

    ASSERT_TRUE(Updater::relaunch(bundle, old));
    // The shell waits while the old process lives.
    ASSERT_TRUE(waitUntil([&] { return relaunchShellRuns(old, bundle); }));
    EXPECT_FALSE(fs::exists(marker));

    endOld(old);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(marker); }));
    EXPECT_EQ(readFile(marker), "after\n");
}

TEST_F(UpdaterRelaunch, TheBundlePathIsAnArgumentNeverPartOfTheScript)
{
    const pid_t old = startOld();
    const fs::path bundle = root / "It's \"$(touch injected)\" `touch injected`; $1.app";
    makeBundle(bundle, old);

    ASSERT_TRUE(Updater::relaunch(bundle, old));
    endOld(old);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(marker); }));
    EXPECT_EQ(readFile(marker), "after\n");
    EXPECT_FALSE(fs::exists(root / "injected"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "injected"));
}

} // namespace
