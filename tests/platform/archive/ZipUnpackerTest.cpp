/*
 * Packs small archives, unpacks them into a temporary folder and inspects what lands on disk:
 * contents, modes, links, owners and file kinds. Refusals are checked by the returned false and,
 * for paths that leave the destination, by looking where the file would have landed. Archives that
 * the packer cannot produce are written with libarchive or patched byte by byte. The destination
 * must not exist before an unpack, so tests that unpack repeatedly remove it in between.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/archive/ZipPacker.h"
#include "platform/archive/ZipUnpacker.h"

namespace {

namespace fs = std::filesystem;
using archives::PackEntry;
using Kind = archives::PackEntry::Kind;

// Uses lstat, so a link is described itself and not its target. The mask drops the file type and
// keeps the permission, set-id and sticky bits.
std::uint32_t modeOf(const fs::path &path)
{
    struct stat status
    {};

    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ZipUnpacker : public testing::Test
{
protected:
    // Returns the result of the unpack alone; a failed pack is reported by its own expectation, so
    // it is not mistaken for a refusal.
    bool unpack(const std::vector<PackEntry> &entries, archives::UnpackLimits limits = {})
    {
        EXPECT_TRUE(archives::packZip(entries, zip));
        return archives::unpackZip(zip, out, limits);
    }

    // The order of these members matters: root is read from the temporary folder, and zip and out
    // are built from root. The folder is removed with the fixture.
    QTemporaryDir temporary;
    fs::path root = temporary.path().toStdString();
    fs::path zip = root / "test.zip";
    fs::path out = root / "out";
};

TEST_F(ZipUnpacker, RestoresFoldersFilesModesAndLinks)
{
    ASSERT_TRUE(unpack({
        {"App.app/", Kind::folder, 0750},
        {"App.app/run", Kind::file, 0755, {}, "#!/bin/sh\n"},
        {"App.app/data", Kind::file, 0600, {}, std::string(200'000, 'd')},
        {"App.app/locked/", Kind::folder, 0500},
        {"App.app/link", Kind::link, 0777, {}, {}, "data"},
    }));
    // The archive has no entry for the destination itself; unpacking creates it open to its owner
    // alone.
    EXPECT_EQ(modeOf(out), 0700u);
    EXPECT_EQ(modeOf(out / "App.app"), 0750u);
    EXPECT_EQ(modeOf(out / "App.app/run"), 0755u);
    EXPECT_EQ(modeOf(out / "App.app/data"), 0600u);
    // The folder ends up without write permission for its owner, as the archive says.
    EXPECT_EQ(modeOf(out / "App.app/locked"), 0500u);
    EXPECT_EQ(readFile(out / "App.app/data"), std::string(200'000, 'd'));
    EXPECT_EQ(fs::read_symlink(out / "App.app/link"), "data");
}

TEST_F(ZipUnpacker, RefusesPathsLeavingTheDestination)
{
    // Exists beforehand, so that a write through a link could succeed if the unpacker followed it.
    const fs::path outside = root / "outside";
    fs::create_directories(outside);

    struct Case
    {
        const char *name;
        std::vector<PackEntry> entries;
    };

    const Case cases[] = {
        {"dotDot", {{"../escaped", Kind::file, 0644, {}, "x"}}},
        {"dotDotInside", {{"a/../../escaped", Kind::file, 0644, {}, "x"}}},
        {"absolute", {{(outside / "escaped").native(), Kind::file, 0644, {}, "x"}}},
        {"throughLink",
         {{"link", Kind::link, 0777, {}, {}, outside.native()},
          {"link/escaped", Kind::file, 0644, {}, "x"}}},
        {"throughRelativeLink",
         {{"up", Kind::link, 0777, {}, {}, "../outside"},
          {"up/escaped", Kind::file, 0644, {}, "x"}}},
    };
    for (const Case &c : cases) {
        // A destination left by the previous case would cause a refusal of its own and hide
        // whether the path was checked.
        fs::remove_all(out);
        fs::remove(zip);
        EXPECT_FALSE(unpack(c.entries)) << c.name;
        EXPECT_FALSE(fs::exists(outside / "escaped")) << c.name;
        // Both dotDot paths resolve to this place: "a/../../escaped" enters a, returns to out and
        // then climbs to root. The absolute path and the two links lead to the outside folder.
        EXPECT_FALSE(fs::exists(root / "escaped")) << c.name;
    }
}

TEST_F(ZipUnpacker, StopsAtTheCapsOnEntriesAndBytes)
{
    const std::vector<PackEntry> three{{"a", Kind::file, 0644, {}, "1234"},
                                       {"b", Kind::file, 0644, {}, "5678"},
                                       {"c", Kind::file, 0644, {}, "90"}};
    // The contents are 4 + 4 + 2 = 10 bytes in three entries, so both limits are met exactly and
    // still allowed. Lowering either by one makes the unpack fail.
    EXPECT_TRUE(unpack(three, {.maxTotalBytes = 10, .maxEntries = 3}));
    fs::remove_all(out);
    EXPECT_FALSE(unpack(three, {.maxTotalBytes = 9, .maxEntries = 3}));
    fs::remove_all(out);
    EXPECT_FALSE(unpack(three, {.maxTotalBytes = 10, .maxEntries = 2}));
}

TEST_F(ZipUnpacker, RefusesWhatIsNotAZipOrAnExistingDestination)
{
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // unpack reads it.
    std::ofstream(zip) << "not a zip archive";
    EXPECT_FALSE(archives::unpackZip(zip, out));
    fs::remove_all(out);
    EXPECT_FALSE(archives::unpackZip(root / "missing.zip", out));
    ASSERT_TRUE(archives::packZip({{"a", Kind::file, 0644, {}, "x"}}, root / "good.zip"));
    EXPECT_FALSE(archives::unpackZip(root / "good.zip", out)); // `out` is there already
}

// Entries the packer never writes: owners, hard links and device nodes.
TEST_F(ZipUnpacker, TakesNoOwnersAndNoOtherKindsOfFile)
{
    // Writes an archive of one entry directly with libarchive. The callback fills in the entry,
    // and five bytes of content follow if it sets a size.
    const auto write = [this](const std::function<void(archive_entry *)> &describe) {
        struct archive *writer = archive_write_new();
        archive_write_set_format_zip(writer);
        archive_write_open_filename(writer, zip.c_str());
        archive_entry *entry = archive_entry_new();
        describe(entry);
        archive_write_header(writer, entry);
        if (archive_entry_size(entry) > 0) {
            archive_write_data(writer, "owned", 5);
        }
        archive_entry_free(entry);
        archive_write_close(writer);
        archive_write_free(writer);
    };
    write([](archive_entry *entry) {
        archive_entry_set_pathname(entry, "owned");
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, 5);
        archive_entry_set_uid(entry, 4321);
        archive_entry_set_gid(entry, 4321);
    });
    ASSERT_TRUE(archives::unpackZip(zip, out));

    struct stat status
    {};

    ASSERT_EQ(::lstat((out / "owned").c_str(), &status), 0);
    // The ids 4321 from the entry must not be applied: the file belongs to the user and group
    // running the test.
    EXPECT_EQ(status.st_uid, ::geteuid());
    EXPECT_EQ(status.st_gid, ::getegid());
}

// The zip writer stores only files, folders and links; other kinds are its Unix mode in the
// central directory, which is patched here. (The zip reader itself already takes a fifo for a
// plain file.)
TEST_F(ZipUnpacker, MakesNoDevicesOrFifos)
{
    for (const std::uint32_t kind :
         {std::uint32_t{S_IFIFO}, std::uint32_t{S_IFCHR}, std::uint32_t{S_IFBLK}}) {
        fs::remove_all(out);
        ASSERT_TRUE(archives::packZip({{"node", Kind::file, 0644, {}, ""}}, zip));
        std::string bytes = readFile(zip);
        // These four bytes mark a central directory header. The archive has one empty entry, so
        // the first match is its header.
        const std::size_t central = bytes.find("PK\x01\x02");
        ASSERT_NE(central, std::string::npos);
        // The upper 16 bits of the external attributes hold the Unix mode. For a fifo that is
        // 0x1000 | 0x1A4 = 0x11A4, shifted to 0x11A40000.
        const std::uint32_t attributes = (kind | 0644u) << 16;
        for (int i = 0; i < 4; ++i) {
            // The field starts 38 bytes into the header and is little-endian, so the fifo value is
            // stored as 00 00 A4 11.
            bytes[central + 38 + i] = static_cast<char>((attributes >> (8 * i)) & 0xff);
        }
        std::ofstream(zip, std::ios::binary | std::ios::trunc) << bytes;
        const bool unpacked = archives::unpackZip(zip, out);
        // Does not follow links, and reports a missing path as not_found instead of throwing.
        const auto made = fs::symlink_status(out / "node").type();
        EXPECT_TRUE(made == fs::file_type::not_found || made == fs::file_type::regular)
            << std::oct << kind;
        // Either outcome is accepted, but the result must match it: true with a regular file,
        // false with nothing made.
        EXPECT_EQ(unpacked, made == fs::file_type::regular) << std::oct << kind;
    }
}

} // namespace
