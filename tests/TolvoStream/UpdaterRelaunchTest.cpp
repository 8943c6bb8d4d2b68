#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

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
        if (arguments.find(std::to_string(waitedFor) + '\0' + bundle.native())
            != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A stand-in for the old process: a child of the test, so that the test can end and reap it,
// and which dies with the test should the test end first.
class OldProcess
{
public:
    OldProcess()
        : m_pid(::fork())
    {
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::pause();
            ::_exit(0);
        }
    }

    ~OldProcess() { end(); }

    OldProcess(const OldProcess &) = delete;
    OldProcess &operator=(const OldProcess &) = delete;

    pid_t pid() const { return m_pid; }

    // Kills and reaps it: afterwards no process, not even a zombie, has its pid.
    void end()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid;
};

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

    QTemporaryDir temporary;
    fs::path root = temporary.path().toStdString();
    fs::path marker = root / "marker";
};

TEST_F(UpdaterRelaunch, TheNewCopyStartsOnlyAfterTheOldProcessHasEnded)
{
    OldProcess old;
    const fs::path bundle = root / "Pendrowel Display.app";
    makeBundle(bundle, old.pid());

    ASSERT_TRUE(Updater::relaunch(bundle, old.pid()));
    // The shell waits while the old process lives.
    ASSERT_TRUE(waitUntil([&] { return relaunchShellRuns(old.pid(), bundle); }));
    EXPECT_FALSE(fs::exists(marker));

    old.end();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(marker); }));
    EXPECT_EQ(readFile(marker), "after\n");
}

TEST_F(UpdaterRelaunch, TheBundlePathIsAnArgumentNeverPartOfTheScript)
{
    OldProcess old;
    const fs::path bundle = root / "It's \"$(touch injected)\" `touch injected`; $1.app";
    makeBundle(bundle, old.pid());

    ASSERT_TRUE(Updater::relaunch(bundle, old.pid()));
    old.end();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(marker); }));
    EXPECT_EQ(readFile(marker), "after\n");
    EXPECT_FALSE(fs::exists(root / "injected"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "injected"));
}

} // namespace
