/*
 * Checks the parts of the updater that need no network: reading versions and manifests, deciding
 * whether a release is offered, finding the system's and a bundle's version, and locating bundles
 * and application folders. Most tests are tables of named cases, where one input is varied and the
 * parsed value, or its absence, is compared. The manifest cases start from goodManifest(), which
 * passes, so a refusal can be put down to the one change made. File-based cases write into a
 * temporary folder, and the folder test changes HOME and puts it back.
 */
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TolvoStream/updater/Updater.h"
#include "core/Json.h"
#include "support/CaseName.h"

namespace {

using namespace Updater;
using testCases::PrintTo;
using Updater::Failure;

constexpr std::string_view serviceHost = "pendrowel.example";

Version v(int major, int minor, int patch)
{
    return Version{{major, minor, patch}};
}

// An empty parsed means that the text must be refused.
struct VersionCase
{
    std::string name;
    std::string text;
    std::optional<Version> parsed;
};

class VersionParse : public testing::TestWithParam<VersionCase>
{};

TEST_P(VersionParse, TakesOneToThreePiecesOfAtMostFiveAsciiDigits)
{
    EXPECT_EQ(Version::parse(GetParam().text), GetParam().parsed);
}

// Missing pieces count as zero, so 1.2 becomes 1.2.0. The limit is on digits, not on value alone:
// 99999 passes and 100000 does not, while leading zeros are allowed, as in 007. The last two cases
// are digits outside ASCII in UTF-8, which a locale-aware or Unicode digit test might let through.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    VersionParse,
    testing::Values(VersionCase{"one", "2", v(2, 0, 0)},
                    VersionCase{"two", "1.2", v(1, 2, 0)},
                    VersionCase{"three", "1.2.3", v(1, 2, 3)},
                    VersionCase{"leadingZeros", "007", v(7, 0, 0)},
                    VersionCase{"fiveDigits", "99999.0.0", v(99999, 0, 0)},
                    VersionCase{"empty", "", std::nullopt},
                    VersionCase{"four", "1.2.3.4", std::nullopt},
                    VersionCase{"emptyMiddle", "1..2", std::nullopt},
                    VersionCase{"leadingDot", ".1", std::nullopt},
                    VersionCase{"trailingDot", "1.", std::nullopt},
                    VersionCase{"letter", "1.2a", std::nullopt},
                    VersionCase{"trailingBlank", "1.2 ", std::nullopt},
                    VersionCase{"sixDigits", "123456", std::nullopt},
                    VersionCase{"sixDigitsValue", "100000", std::nullopt},
                    VersionCase{"sign", "+1", std::nullopt},
                    VersionCase{"fullWidthDigit", "\xef\xbc\x91.2", std::nullopt},
                    VersionCase{"arabicIndicDigit", "\xd9\xa3", std::nullopt}),
    CaseName());

TEST(Version, OrdersPartByPartAndDescribesAllThree)
{
    // Parts compare as numbers: as text, 1.10.0 would sort before 1.9.9.
    EXPECT_GT(v(1, 10, 0), v(1, 9, 9));
    EXPECT_LT(v(1, 9, 9), v(2, 0, 0));
    EXPECT_EQ(Version::parse("1.2"), Version::parse("1.2.0"));
    EXPECT_EQ(Version::parse("2")->description(), "2.0.0");
    EXPECT_EQ(v(1, 0, 1).description(), "1.0.1");
}

TEST(UpdateFailure, SentencesNameTheBareHost)
{
    EXPECT_EQ(Failure(Failure::noRelease, serviceHost).description(),
              "Could not reach pendrowel.example to look for an update.");
    EXPECT_EQ(Failure(Failure::cannotReplace, serviceHost).description(),
              "This copy of the app cannot be replaced where it is. Download the new version from "
              "pendrowel.example/mac.");
    EXPECT_EQ(Failure(Failure::notOurs, serviceHost).description(),
              "The download did not pass the check of who made it, so nothing was changed.");
    // Failures are equal when their case is equal; the host serves only for the sentences.
    EXPECT_EQ(Failure(Failure::damaged, serviceHost), Failure(Failure::damaged, "other.example"));
    EXPECT_STREQ(caseName(Failure::unpack), "unpack");
}

const std::string digest(64, 'a');

// The version, the file name in the url and the digest's length have to agree with the checks in
// parse, since the other manifest tests rely on this sample being accepted.
Json goodManifest()
{
    return Json{{"version", "1.0.1"},
                {"url", "https://pendrowel.example/mac/download/Pendrowel-Display-1.0.1.zip"},
                {"sha256", digest},
                {"size", 1},
                {"notes", "Steadier picture on weak signal."}};
}

// Sends the edited JSON through its text form, so the tests go through the same parse as the bytes
// of a real reply.
std::optional<Release> parseJsonManifest(const Json &manifest)
{
    return parse(manifest.dump(), serviceHost);
}

TEST(Manifest, TheSampleBecomesItsRelease)
{
    const Release expected{v(1, 0, 1),
                           "https://pendrowel.example/mac/download/Pendrowel-Display-1.0.1.zip",
                           digest,
                           1,
                           "Steadier picture on weak signal.",
                           std::nullopt};
    EXPECT_EQ(parseJsonManifest(goodManifest()), expected);
}

// A manifest of exactly `length` bytes: the sample padded with spaces, which JSON ignores.
std::string manifestOfLength(std::size_t length)
{
    // The length must be at least that of the sample, because the unsigned subtraction below would
    // wrap otherwise.
    std::string text = goodManifest().dump();
    text.append(length - text.size(), ' ');
    return text;
}

TEST(Manifest, IsReadUpTo19999BytesAndNoFurther)
{
    EXPECT_TRUE(parse(manifestOfLength(19'999), serviceHost));
    EXPECT_FALSE(parse(manifestOfLength(20'000), serviceHost));
}

// The change is applied to a fresh good manifest, and accepted tells whether parse must still
// return a release.
struct ManifestCase
{
    std::string name;
    std::function<void(Json &)> change;
    bool accepted;
};

class ManifestCheck : public testing::TestWithParam<ManifestCase>
{};

TEST_P(ManifestCheck, AcceptsOnlyWhatPassesEveryCheck)
{
    Json manifest = goodManifest();
    GetParam().change(manifest);
    EXPECT_EQ(parseJsonManifest(manifest).has_value(), GetParam().accepted);
}

std::function<void(Json &)> set(std::string key, Json value)
{
    // The key and value are captured by copy, as the returned function runs long after this call
    // has ended. Assigning through the key replaces an existing entry or adds a new one, which is
    // how minOS and channel get in.
    return [key, value](Json &manifest) {
        manifest[key] = value;
    };
}

std::function<void(Json &)> url(std::string address)
{
    return set("url", std::move(address));
}

std::function<void(Json &)> drop(std::string key)
{
    // Erasing the key makes it absent, which is not the same as null: notes may be null and still
    // pass.
    return [key](Json &manifest) {
        manifest.erase(key);
    };
}

// The path that belongs to version 1.0.1, so the cases built on it differ from the good address
// only before the path or in what is appended.
const std::string path101 = "/mac/download/Pendrowel-Display-1.0.1.zip";

// Types are strict: a version as a number, a size as text or as 1.0, and notes or minOS as a
// number are refused, while unknown keys are ignored. The url has to match as text, so spellings
// that URL rules treat as equal, such as an upper-case host, port 443 or a dot segment, are
// refused too. Size runs from 1 to 300,000,000, both included. A minOS that is text but no version
// does not sink the manifest.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    ManifestCheck,
    testing::Values(
        ManifestCase{"sample", [](Json &) {}, true},
        ManifestCase{"noVersion", drop("version"), false},
        ManifestCase{"noUrl", drop("url"), false},
        ManifestCase{"noDigest", drop("sha256"), false},
        ManifestCase{"noSize", drop("size"), false},
        ManifestCase{"versionNumber", set("version", 1), false},
        ManifestCase{"versionNotAVersion", set("version", "1.0.1-beta"), false},
        ManifestCase{"sizeText", set("size", "1"), false},
        ManifestCase{"sizeFloat", set("size", 1.0), false},
        ManifestCase{"notesNumber", set("notes", 3), false},
        ManifestCase{"notesNull", set("notes", nullptr), true},
        ManifestCase{"minOSNumber", set("minOS", 14), false},
        ManifestCase{"otherKeysIgnored", set("channel", "beta"), true},
        ManifestCase{"notAnObject", [](Json &m) { m = Json::array({m}); }, false},
        ManifestCase{"http", url("http://pendrowel.example" + path101), false},
        ManifestCase{"upperCaseScheme", url("HTTPS://pendrowel.example" + path101), false},
        ManifestCase{"otherHost", url("https://elsewhere.example" + path101), false},
        ManifestCase{"subdomain", url("https://cdn.pendrowel.example" + path101), false},
        ManifestCase{"upperCaseHost", url("https://PENDROWEL.example" + path101), false},
        ManifestCase{"trailingDotHost", url("https://pendrowel.example." + path101), false},
        ManifestCase{"port443", url("https://pendrowel.example:443" + path101), false},
        ManifestCase{"emptyPort", url("https://pendrowel.example:" + path101), false},
        ManifestCase{"user", url("https://me@pendrowel.example" + path101), false},
        ManifestCase{"emptyUser", url("https://@pendrowel.example" + path101), false},
        ManifestCase{"password", url("https://me:pw@pendrowel.example" + path101), false},
        ManifestCase{"emptyQuery", url("https://pendrowel.example" + path101 + "?"), false},
        ManifestCase{"query", url("https://pendrowel.example" + path101 + "?a=1"), false},
        ManifestCase{"emptyFragment", url("https://pendrowel.example" + path101 + "#"), false},
        ManifestCase{"otherVersionPath",
                     url("https://pendrowel.example/mac/download/Pendrowel-Display-1.0.2.zip"),
                     false},
        ManifestCase{"percentEncodedPath",
                     url("https://pendrowel.example/mac/download/Pendrowel%2DDisplay-1.0.1.zip"),
                     false},
        ManifestCase{"dotSegments",
                     url("https://pendrowel.example/mac/x/../download/Pendrowel-Display-1.0.1.zip"),
                     false},
        ManifestCase{"relative", url(path101), false},
        ManifestCase{"twoPartVersionShortPath",
                     [](Json &m) {
                         // 1.0 is read as 1.0.0, and the expected file name is made from all three
                         // parts, so a url ending in -1.0.zip does not match.
                         m["version"] = "1.0";
                         m["url"] =
                             "https://pendrowel.example/mac/download/Pendrowel-Display-1.0.zip";
                     },
                     false},
        ManifestCase{"twoPartVersionFullPath",
                     [](Json &m) {
                         // The same short version passes here because the file name spells out
                         // 1.0.0.
                         m["version"] = "1.0";
                         m["url"] =
                             "https://pendrowel.example/mac/download/Pendrowel-Display-1.0.0.zip";
                     },
                     true},
        ManifestCase{"digest63", set("sha256", std::string(63, 'a')), false},
        ManifestCase{"digest65", set("sha256", std::string(65, 'a')), false},
        ManifestCase{"digestG", set("sha256", std::string(63, 'a') + "g"), false},
        ManifestCase{"digestUpperCase", set("sha256", std::string(64, 'A')), true},
        ManifestCase{"sizeZero", set("size", 0), false},
        ManifestCase{"sizeNegative", set("size", -1), false},
        ManifestCase{"sizeMaximum", set("size", 300'000'000), true},
        ManifestCase{"sizeOverMaximum", set("size", 300'000'001), false},
        ManifestCase{"minOSFourteen", set("minOS", "fourteen"), true}),
    CaseName());

TEST(Manifest, DigestIsStoredInLowerCase)
{
    Json manifest = goodManifest();
    // Mixed case shows that the letters are folded one by one: 32 capitals become lower case and
    // the 32 small ones stay.
    manifest["sha256"] = std::string(32, 'A') + std::string(32, 'f');
    EXPECT_EQ(parseJsonManifest(manifest)->sha256, std::string(32, 'a') + std::string(32, 'f'));
}

TEST(Manifest, NotesLoseLineBreaksAndKeep300Characters)
{
    struct Case
    {
        std::optional<std::string> notes;
        std::string kept;
    };

    // The limit of 300 counts characters as a reader sees them. This one takes three bytes, one
    // for the letter and two for the combining accent, so 301 of them are cut to 300, which is 900
    // bytes, without parting a letter from its accent.
    const std::string accented = "e\xcc\x81"; // one character of two scalars
    std::string longAccented;
    for (int i = 0; i < 301; ++i) {
        longAccented += accented;
    }
    // Line breaks are removed without a space in their place, including vertical tab, form feed
    // and the Unicode ones, whereas a tab stays. The literals are split after some escapes because
    // a hex escape would take in a following letter from a to f as a further digit.
    const Case cases[] = {
        {"a\r\nb", "ab"},
        {"a\nb\x0b"
         "c\x0c"
         "d\re\xc2\x85"
         "f\xe2\x80\xa8g\xe2\x80\xa9h",
         "abcdefgh"},
        {"tab\tstays", "tab\tstays"},
        {std::string(301, 'x'), std::string(300, 'x')},
        {longAccented, longAccented.substr(0, 300 * accented.size())},
        {std::nullopt, ""},
    };
    for (const Case &c : cases) {
        Json manifest = goodManifest();
        // An empty notes field means that the key is left out altogether, and the release then has
        // an empty text instead of being refused.
        if (c.notes) {
            manifest["notes"] = *c.notes;
        } else {
            manifest.erase("notes");
        }
        EXPECT_EQ(parseJsonManifest(manifest)->notes, c.kept) << c.notes.value_or("(none)");
    }
}

TEST(Manifest, MinOSThatDoesNotParseMeansNoMinimum)
{
    // Absent and unreadable both give no minimum, so such a release is open to all systems; 14.5
    // is filled up to 14.5.0.
    Json manifest = goodManifest();
    EXPECT_EQ(parseJsonManifest(manifest)->minOS, std::nullopt);
    manifest["minOS"] = "fourteen";
    EXPECT_EQ(parseJsonManifest(manifest)->minOS, std::nullopt);
    manifest["minOS"] = "14.5";
    EXPECT_EQ(parseJsonManifest(manifest)->minOS, v(14, 5, 0));
}

TEST(Offers, OnlyANewerReleaseForThisSystem)
{
    Release release = *parseJsonManifest(goodManifest());
    const Version current = v(1, 0, 0);
    // Without a minimum even a system of unknown version, 0.0.0, gets the offer.
    EXPECT_TRUE(offers(release, current, v(0, 0, 0)));
    release.minOS = v(14, 5, 0);
    // The minimum itself is enough: 14.4.1 is below 14.5.0 and gets nothing, 14.5.0 gets the
    // offer.
    EXPECT_FALSE(offers(release, current, v(14, 4, 1)));
    EXPECT_TRUE(offers(release, current, v(14, 5, 0)));
    EXPECT_FALSE(offers(release, current, v(0, 0, 0))); // a system of unknown version
    release.minOS.reset();
    // The same version is not an offer, and neither is the older 0.9.9 below, although the minimum
    // has been lifted for both.
    release.version = current;
    EXPECT_FALSE(offers(release, current, v(14, 5, 0)));
    release.version = v(0, 9, 9);
    EXPECT_FALSE(offers(release, current, v(14, 5, 0)));
}

// The parent folders are made first, because ofstream does not create them and would fail without
// a word.
void writeFile(const Path &path, const std::string &text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// An empty osRelease or debianVersion means that the file is not written at all, which differs
// from an empty file.
struct SystemCase
{
    std::string name;
    std::optional<std::string> osRelease;
    std::optional<std::string> debianVersion;
    Version expected;
};

class SystemVersion : public testing::TestWithParam<SystemCase>
{};

TEST_P(SystemVersion, IsTheReleaseRefinedByDebianOrZero)
{
    QTemporaryDir root;
    const Path base = root.path().toStdString();
    if (GetParam().osRelease) {
        writeFile(base / "etc/os-release", *GetParam().osRelease);
    }
    if (GetParam().debianVersion) {
        writeFile(base / "etc/debian_version", *GetParam().debianVersion);
    }
    // The root folder is a parameter, so the lookup reads the files written here and not those of
    // the machine running the test.
    EXPECT_EQ(Updater::system(base), GetParam().expected);
}

const std::string bookworm = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian "
                             "GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n";

INSTANTIATE_TEST_SUITE_P(
    Cases,
    SystemVersion,
    testing::Values(SystemCase{"debianPointRelease", bookworm, "12.5\n", v(12, 5, 0)},
                    SystemCase{"debianOtherMajor", bookworm, "11.7\n", v(12, 0, 0)},
                    SystemCase{"debianCodename", bookworm, "bookworm/sid\n", v(12, 0, 0)},
                    SystemCase{"testingHasNoVersion",
                               "PRETTY_NAME=\"Debian GNU/Linux trixie/sid\"\nID=debian\n",
                               "trixie/sid\n",
                               v(0, 0, 0)},
                    SystemCase{"otherDistribution",
                               "ID=ubuntu\nVERSION_ID=\"22.04\"\n",
                               "bookworm/sid\n",
                               v(22, 4, 0)},
                    SystemCase{"unquoted", "VERSION_ID=39\n", std::nullopt, v(39, 0, 0)},
                    SystemCase{"nothing", std::nullopt, std::nullopt, v(0, 0, 0)}),
    CaseName());

// Opens the top-level dict and leaves it open; the test adds the keys of its case and the closing
// tags.
const std::string plistHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC "
                              "\"-//Apple//DTD PLIST 1.0//EN\" "
                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                              "<plist version=\"1.0\">\n<dict>\n";

TEST(BundleVersion, IsTheShortVersionStringOfInfoPlist)
{
    struct Case
    {
        const char *name;
        std::optional<std::string> dict;
        std::optional<Version> expected;
    };

    // The key counts only in the top-level dict and only with a string value that parses. The
    // nested case would give 9.0.0 if the search went through inner dicts as well.
    const Case cases[] = {
        {"version",
         "<key>CFBundleIdentifier</key><string>org.dremmerick.tolvo.mac</string>\n"
         "<key>CFBundleShortVersionString</key><string>1.2</string>",
         v(1, 2, 0)},
        {"notAVersion", "<key>CFBundleShortVersionString</key><string>1.2b</string>", std::nullopt},
        {"notText", "<key>CFBundleShortVersionString</key><integer>1</integer>", std::nullopt},
        {"missingKey", "<key>CFBundleVersion</key><string>1.2</string>", std::nullopt},
        {"nested",
         "<key>Other</key><dict><key>CFBundleShortVersionString</key><string>9</string></dict>",
         std::nullopt},
        {"noFile", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        QTemporaryDir folder;
        const Path bundle = Path(folder.path().toStdString()) / "Pendrowel Display.app";
        std::filesystem::create_directories(bundle / "Contents");
        // Without a dict the Contents folder exists but holds no Info.plist, and the version must
        // be empty.
        if (c.dict) {
            writeFile(bundle / "Contents/Info.plist",
                      plistHead + *c.dict + "\n</dict>\n</plist>\n");
        }
        EXPECT_EQ(version(bundle), c.expected) << c.name;
    }
}

TEST(BundleVersion, TheBuiltInfoPlistCarriesTheProjectVersion)
{
    // Reads the plist of the bundle named by the build, so a project version that does not reach
    // the plist shows up here.
    EXPECT_EQ(version(PENDROWEL_BUILT_BUNDLE), Version::parse(PENDROWEL_PROJECT_VERSION));
}

TEST(ApplicationFolders, AreTheBuildSettingWithTheHomeFolderForTilde)
{
    const char *home = std::getenv("HOME");
    // The value is copied into a string because the pointer from getenv may no longer be valid
    // once setenv or unsetenv has run.
    const std::optional<std::string> saved = home ? std::optional<std::string>(home) : std::nullopt;
    ::setenv("HOME", "/home/owner", 1);
    EXPECT_EQ(applicationFolders(), (std::vector<Path>{"/opt", "/home/owner/Applications"}));
    ::unsetenv("HOME");
    EXPECT_EQ(applicationFolders(), std::vector<Path>{"/opt"}); // no home, no home folder
    // HOME is put back only if it was set before; otherwise it stays unset, as it was found.
    if (saved) {
        ::setenv("HOME", saved->c_str(), 1);
    }
}

TEST(BundleLocation, IsTwoFoldersAboveAnExecutableInContentsMacOS)
{
    // This test runs from the build tree, like a development copy: no bundle, no version.
    EXPECT_EQ(runningBundle(), std::nullopt);
    EXPECT_EQ(current(), std::nullopt);
    // The bundle is found from the path alone: the executable must lie in Contents/MacOS under a
    // folder ending in .app. The cases below each break one condition: no such folders, no .app
    // ending, bin in place of MacOS, and a path that is not absolute.
    EXPECT_EQ(bundleContaining("/opt/Pendrowel Display.app/Contents/MacOS/pendrowel-display"),
              Path("/opt/Pendrowel Display.app"));
    EXPECT_EQ(bundleContaining("/home/me/build/dev/pendrowel-display"), std::nullopt);
    EXPECT_EQ(bundleContaining("/opt/Pendrowel Display/Contents/MacOS/pendrowel-display"),
              std::nullopt);
    EXPECT_EQ(bundleContaining("/opt/x.app/Contents/bin/pendrowel-display"), std::nullopt);
    EXPECT_EQ(bundleContaining("x.app/Contents/MacOS/pendrowel-display"), std::nullopt);
}

} // namespace
