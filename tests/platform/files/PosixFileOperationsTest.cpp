/*
 * Runs the POSIX file operations on real files in a temporary folder that each test gets for
 * itself, and checks the results mostly with std::filesystem and direct system calls rather than
 * through the code under test. The cases cover renaming, copying with modes and links, private
 * folders, recursive removal, extended attributes and hashing. Where the outcome depends on the
 * umask the test sets it itself, and where the file system lacks attributes it skips.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "platform/files/FileDigest.h"
#include "platform/files/PosixFileOperations.h"

namespace {

namespace fs = std::filesystem;

// lstat looks at a link itself rather than at its target. The mask drops the file type and keeps
// the permission, set-ID and sticky bits: a folder with st_mode 040711 gives 0711.
std::uint32_t modeOf(const fs::path &path)
{
    struct stat status
    {};

    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

class PosixFiles : public testing::Test
{
protected:
    QTemporaryDir temporary;
    // Initialised from `temporary`, so it must stay declared after it: members are built in
    // declaration order.
    fs::path root = temporary.path().toStdString();
    PosixFileOperations files;
};

TEST_F(PosixFiles, RenameNeverReplaces)
{
    fs::create_directories(root / "a");
    fs::create_directories(root / "b");
    // Both are empty folders, the case in which plain rename(2) would succeed by replacing the
    // target.
    EXPECT_FALSE(files.rename(root / "a", root / "b"));
    EXPECT_TRUE(fs::exists(root / "a"));
    EXPECT_TRUE(files.rename(root / "a", root / "c"));
    EXPECT_FALSE(fs::exists(root / "a"));
    EXPECT_TRUE(fs::is_directory(root / "c"));
}

TEST_F(PosixFiles, CopyKeepsModesAndLinks)
{
    const fs::path from = root / "from.app";
    fs::create_directories(from / "Contents/MacOS");
    std::ofstream(from / "Contents/MacOS/run") << "run";
    fs::permissions(from / "Contents/MacOS/run", fs::perms(0750));
    fs::permissions(from / "Contents/MacOS", fs::perms(0711));
    fs::create_symlink("MacOS/run", from / "Contents/run");
    // A target that does not exist shows that the link itself is copied and not followed.
    fs::create_symlink("/nowhere", from / "Contents/dangling");

    ASSERT_TRUE(files.copyTree(from, root / "to.app"));
    EXPECT_EQ(modeOf(root / "to.app/Contents/MacOS/run"), 0750u);
    EXPECT_EQ(modeOf(root / "to.app/Contents/MacOS"), 0711u);
    EXPECT_EQ(fs::read_symlink(root / "to.app/Contents/run"), "MacOS/run");
    EXPECT_EQ(fs::read_symlink(root / "to.app/Contents/dangling"), "/nowhere");
    EXPECT_FALSE(files.copyTree(from, root / "to.app")); // never over something
}

// A user's umask of 077 must not narrow what the copy keeps: the signature covers the modes.
TEST_F(PosixFiles, CopyKeepsModesUnderAStrictUmask)
{
    const fs::path from = root / "from.app";
    fs::create_directories(from / "Contents/MacOS");
    fs::create_directories(from / "Contents/Resources");
    std::ofstream(from / "Contents/MacOS/run") << "run";
    std::ofstream(from / "Contents/Resources/text") << "text";
    // Parents stand before their contents, which the reverse loop below relies on; the empty name
    // is the root of the tree.
    const std::pair<fs::path, std::uint32_t> modes[] = {
        {"", 0755},
        {"Contents", 0755},
        {"Contents/MacOS", 0711},
        {"Contents/MacOS/run", 0755},
        {"Contents/Resources", 0555},
        {"Contents/Resources/text", 0644},
    };
    // Innermost first, so that a folder made unwritable is already filled.
    for (auto entry = std::rbegin(modes); entry != std::rend(modes); ++entry) {
        fs::permissions(from / entry->first, fs::perms(entry->second));
    }

    // Under 077 a mode of 0755 passed at creation comes out as 0700, so the copy has to set modes
    // explicitly. The umask belongs to the whole process and is restored before an assertion can
    // leave the test.
    const mode_t before = ::umask(077);
    const bool copied = files.copyTree(from, root / "to.app");
    ::umask(before);

    ASSERT_TRUE(copied);
    for (const auto &[item, mode] : modes) {
        EXPECT_EQ(modeOf(root / "to.app" / item), mode) << item;
    }
}

TEST_F(PosixFiles, TemporaryFoldersAreForThisUserOnly)
{
    const auto made = files.makeTemporaryFolder(root, ".update.");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->parent_path(), root);
    EXPECT_TRUE(made->filename().native().starts_with(".update."));
    EXPECT_EQ(modeOf(*made), 0700u);
    // The parent has to exist already; it is not created on the way.
    EXPECT_FALSE(files.makeTemporaryFolder(root / "missing", ".update."));
}

TEST_F(PosixFiles, RemoveTreeRemovesLinksNotWhatTheyPointAt)
{
    fs::create_directories(root / "kept");
    std::ofstream(root / "kept/file") << "kept";
    fs::create_directories(root / "tree");
    // Following this link while removing the tree would delete kept/file as well.
    fs::create_directory_symlink(root / "kept", root / "tree/link");
    EXPECT_TRUE(files.removeTree(root / "tree"));
    EXPECT_FALSE(fs::exists(root / "tree"));
    EXPECT_TRUE(fs::exists(root / "kept/file"));
}

TEST_F(PosixFiles, RemovesOnlyTheNamedAttributesThroughoutTheTree)
{
    fs::create_directories(root / "tree/inner");
    const fs::path file = root / "tree/inner/file";
    std::ofstream(file) << "x";
    const std::string value = "https://example.org/";
    for (const fs::path &item : {root / "tree", file}) {
        if (::setxattr(item.c_str(), "user.xdg.origin.url", value.data(), value.size(), 0) != 0
            || ::setxattr(item.c_str(), "user.kept", value.data(), value.size(), 0) != 0) {
            GTEST_SKIP() << "this file system keeps no user attributes";
        }
    }
    // The referrer attribute was never set here, so a listed name that is absent must not stop the
    // others from being removed.
    files.removeAttributes(root / "tree", {"user.xdg.origin.url", "user.xdg.referrer.url"});
    char buffer[64];
    for (const fs::path &item : {root / "tree", file}) {
        // getxattr returns the value's length, or -1 on failure. A buffer that is too small would
        // also give -1, but the 20-byte value fits into 64.
        EXPECT_LT(::getxattr(item.c_str(), "user.xdg.origin.url", buffer, sizeof buffer), 0);
        EXPECT_GT(::getxattr(item.c_str(), "user.kept", buffer, sizeof buffer), 0);
    }
}

TEST_F(PosixFiles, DigestReadsWholeFilesInBlocks)
{
    const fs::path file = root / "file";
    // A missing file gives no digest at all, unlike the empty file checked next, which has one.
    EXPECT_EQ(fileSha256(file), std::nullopt);
    std::ofstream(file) << "";
    EXPECT_EQ(files.sha256(file),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // One byte over a block: the last block must be hashed too.
    std::ofstream(file, std::ios::binary) << std::string(fileDigestReadBytes + 1, 'a');
    EXPECT_EQ(fileSha256(file), "4a3f0c0c213adea174f9a3d4c13177315b588bdb2e9c1012d3d0bf0453ca0f6a");
    EXPECT_EQ(files.fileSize(file), fileDigestReadBytes + 1);
    EXPECT_EQ(files.fileSize(root), std::nullopt);
}

} // namespace
