/*
 * Tests the text form of a code manifest from both sides. A sample with one folder, one file and
 * one link must come back equal after writing and reading. The same sample, with one bad entry
 * added at a time, must then be refused as a whole, as must texts of the wrong shape or size.
 */
#include <gtest/gtest.h>

#include "core/Json.h"
#include "platform/signing/CodeManifest.h"

namespace {

using namespace signing;
using Kind = ManifestEntry::Kind;

// As long as a SHA-256 digest in hex: 64 digits for 32 bytes. The lower case matters, since the
// same length in capitals is refused below.
const std::string digest(64, 'a');

CodeManifest sample()
{
    return {"org.dremmerick.tolvo.mac",
            "P7D3RW4L9N",
            {{"Contents", Kind::folder, 0755},
             {"Contents/Info.plist", Kind::file, 0644, digest},
             {"Contents/lib/libx.so", Kind::link, 0, {}, "libx.so.1"}}};
}

TEST(CodeManifest, ReadsWhatItWrote)
{
    // The reader returns an optional, so a refused manifest fails this comparison too.
    EXPECT_EQ(readCodeManifest(writeCodeManifest(sample())), sample());
}

TEST(CodeManifest, RefusesMalformedEntries)
{
    struct Case
    {
        const char *name;
        Json entry;
    };

    // Each entry is meant to break one rule. "twice" repeats the path "Contents" from the sample,
    // with another mode; 010000 is octal for 4096, one above 07777.
    const Case cases[] = {
        {"absolute", {{"path", "/etc/passwd"}, {"kind", "folder"}, {"mode", 0755}}},
        {"dotDot", {{"path", "Contents/../x"}, {"kind", "folder"}, {"mode", 0755}}},
        {"dot", {{"path", "./Contents"}, {"kind", "folder"}, {"mode", 0755}}},
        {"emptyPart", {{"path", "Contents//x"}, {"kind", "folder"}, {"mode", 0755}}},
        {"trailingSlash", {{"path", "Contents/"}, {"kind", "folder"}, {"mode", 0755}}},
        {"signatureFolder",
         {{"path", "Contents/_CodeSignature/x"},
          {"kind", "file"},
          {"mode", 0644},
          {"sha256", digest}}},
        {"twice", {{"path", "Contents"}, {"kind", "folder"}, {"mode", 0700}}},
        {"modeTooLarge", {{"path", "x"}, {"kind", "folder"}, {"mode", 010000}}},
        {"modeNegative", {{"path", "x"}, {"kind", "folder"}, {"mode", -1}}},
        {"modeText", {{"path", "x"}, {"kind", "folder"}, {"mode", "0755"}}},
        {"otherKind", {{"path", "x"}, {"kind", "fifo"}, {"mode", 0644}}},
        {"fileWithoutDigest", {{"path", "x"}, {"kind", "file"}, {"mode", 0644}}},
        {"upperCaseDigest",
         {{"path", "x"}, {"kind", "file"}, {"mode", 0644}, {"sha256", std::string(64, 'A')}}},
        {"linkWithoutTarget", {{"path", "x"}, {"kind", "link"}, {"mode", 0}}},
        {"linkEmptyTarget", {{"path", "x"}, {"kind", "link"}, {"mode", 0}, {"target", ""}}},
        {"notAnObject", "x"},
    };
    for (const Case &c : cases) {
        // Parsed afresh for each case: a bad entry left over from the round before would get the
        // manifest refused whatever the new one holds.
        Json manifest = Json::parse(writeCodeManifest(sample()));
        manifest["files"].push_back(c.entry);
        EXPECT_EQ(readCodeManifest(manifest.dump()), std::nullopt) << c.name;
    }
    // Valid JSON of the wrong shape: an array at the top, then an object without "files".
    EXPECT_EQ(readCodeManifest("[]"), std::nullopt);
    EXPECT_EQ(readCodeManifest(R"({"identifier":"a","team":"b"})"), std::nullopt);
    EXPECT_EQ(readCodeManifest(std::string(manifestMaxBytes + 1, ' ')), std::nullopt);
}

} // namespace
