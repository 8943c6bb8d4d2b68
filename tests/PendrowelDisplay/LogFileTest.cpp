// The log file: one time-stamped line per message, started again above a million bytes, and
// never a folder made or a failure shown.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "PendrowelDisplay/model/LogFile.h"
#include "core/Iso8601.h"

namespace {

namespace fs = std::filesystem;

// Falls on a whole second, so an offset of 1500 ms lands halfway through the next one.
const SystemTime at = *parseIso8601("2024-05-01T09:30:00Z");

std::string contents(const fs::path &file)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an
    // empty string.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    return read.str();
}

void fill(const fs::path &file, std::uintmax_t bytes)
{
    // The stream is a temporary, closed at the end of this statement, so all the bytes are in the
    // file before the next append looks at its size.
    std::ofstream(file, std::ios::binary) << std::string(bytes, 'x');
}

class LogFile : public testing::Test
{
protected:
    QTemporaryDir folder;
    // Nothing creates this file up front, so the first append has to.
    fs::path file = fs::path(folder.path().toStdString()) / "Pendrowel Display.log";
};

TEST_F(LogFile, AppendsOneTimeStampedLinePerMessage)
{
    logfile::append(file, "the computer woke", at);
    // 1.5 s later the stamp reads 09:30:01: the fraction is dropped, not rounded up. The message's
    // own three leading spaces survive after the separating one.
    logfile::append(file, "   0.4s  knock: room ABC123", at + std::chrono::milliseconds(1500));
    EXPECT_EQ(contents(file),
              "2024-05-01T09:30:00Z the computer woke\n"
              "2024-05-01T09:30:01Z    0.4s  knock: room ABC123\n");

    struct stat status
    {};

    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600U);
}

TEST_F(LogFile, StartsAgainOnlyAboveAMillionBytes)
{
    // One byte over the limit: the old content goes and the new line stands alone.
    fill(file, 1'000'001);
    logfile::append(file, "the computer woke", at);
    EXPECT_EQ(contents(file), "2024-05-01T09:30:00Z the computer woke\n");

    fill(file, 1'000'000);
    logfile::append(file, "the computer woke", at);
    // Exactly at the limit the file is kept. The 39 bytes are 20 of stamp, a space, 17 of message
    // and the newline.
    EXPECT_EQ(fs::file_size(file), 1'000'000U + 39U);
    EXPECT_TRUE(contents(file).ends_with("xx2024-05-01T09:30:00Z the computer woke\n"));
}

TEST_F(LogFile, WritesNothingWithoutItsFolder)
{
    const fs::path missing =
        fs::path(folder.path().toStdString()) / "Pendrowel Display" / "Pendrowel Display.log";
    logfile::append(missing, "the computer woke", at);
    EXPECT_FALSE(fs::exists(missing.parent_path()));

    // A folder in the file's place is a failure like any other: silent.
    fs::create_directory(file);
    logfile::append(file, "the computer woke", at);
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(LogFile, LivesInTheStateFolder)
{
    // The environment belongs to the whole process, so both values are put back at the end for
    // later tests.
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", folder.path().toUtf8());
    qunsetenv("XDG_STATE_HOME");
    const fs::path home = folder.path().toStdString();
    EXPECT_EQ(logfile::standardPath(),
              home / ".local/state/Pendrowel Display/Pendrowel Display.log");
    qputenv("XDG_STATE_HOME", (folder.path() + QStringLiteral("/state")).toUtf8());
    EXPECT_EQ(logfile::standardPath(), home / "state/Pendrowel Display/Pendrowel Display.log");

    // The test has not made the "state" folder itself, so the missing parent has to be created
    // too.
    ASSERT_TRUE(logfile::makeStandardFolder());

    struct stat status
    {};

    ASSERT_EQ(::stat((home / "state/Pendrowel Display").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700U);
    EXPECT_TRUE(logfile::makeStandardFolder()) << "a folder that exists already";

    qputenv("XDG_STATE_HOME", savedState);
    qputenv("HOME", savedHome);
}

} // namespace
