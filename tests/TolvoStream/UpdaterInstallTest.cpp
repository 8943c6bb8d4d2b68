#include <functional>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "UpdaterFixture.h"
#include "core/Detached.h"
#include "core/Hex.h"
#include "platform/signing/BundleSigner.h"
#include "support/CaseName.h"
#include "support/LookUntil.h"

namespace {

namespace fs = std::filesystem;

std::uint32_t modeOf(const fs::path &path)
{
    struct stat status
    {};

    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

using namespace std::string_literals;
using testCases::PrintTo;
using Updater::Failure;
using Updater::Version;

const Version v101{{1, 0, 1}};

class UpdaterInstall : public UpdaterFixture
{
protected:
    void SetUp() override
    {
        makeBundle(bundle, "1.0.0");
        signAndNotarize(bundle);
        before = snapshot(bundle);
        newApp = staging / "Pendrowel Display.app";
        makeBundle(newApp, "1.0.1");
    }

    // The old bundle as it was, and nothing left beside it.
    void expectUntouched()
    {
        EXPECT_EQ(snapshot(bundle), before);
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }

    std::map<std::string, std::string> before;
    Path newApp;
};

TEST_F(UpdaterInstall, ReplacesTheBundleWithTheSignedNewerRelease)
{
    signAndNotarize(newApp);
    const auto release = serve(staging / "Pendrowel Display.app", v101);
    EXPECT_EQ(install(release), std::nullopt);
    EXPECT_EQ(snapshot(bundle), snapshot(newApp)); // contents, modes and links as signed
    EXPECT_EQ(Updater::version(bundle), v101);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("User-Agent"), "Pendrowel Display");
}

// The release tool end to end: its keys, signatures and archive make an installable release.
TEST_F(UpdaterInstall, TheReleaseToolMakesAnInstallableRelease)
{
    const Path keys = root / "keys";
    fs::create_directories(keys);
    const auto maker = signTool({"keygen", (keys / "maker.key").native()});
    const auto notary = signTool({"keygen", (keys / "notary.key").native()});
    ASSERT_TRUE(maker && notary);
    EXPECT_EQ(modeOf(keys / "maker.key"), 0600u);
    EXPECT_FALSE(signTool({"keygen", (keys / "maker.key").native()})); // never overwritten
    trusted = {{{std::string(team), {*parseHex(maker->substr(0, 64))}}},
               {*parseHex(notary->substr(0, 64))},
               {}};
    ASSERT_TRUE(signTool({"sign",
                          newApp.native(),
                          (keys / "maker.key").native(),
                          std::string(Updater::bundleID),
                          std::string(team)}));
    ASSERT_TRUE(signTool({"notarize", newApp.native(), (keys / "notary.key").native()}));
    const Path archive = root / "Pendrowel-Display-1.0.1.zip";
    const auto printed = signTool({"zip", newApp.native(), archive.native()});
    const auto release = serveArchive(archive, v101);
    EXPECT_EQ(printed,
              "size " + std::to_string(release.size) + "\nsha256 " + release.sha256 + "\n");
    EXPECT_EQ(install(release), std::nullopt);
    EXPECT_EQ(snapshot(bundle), snapshot(newApp));
}

struct PlaceCase
{
    std::string name;
    std::function<void(UpdaterFixture::Path &bundle, ScriptedFileOperations &files)> arrange;
};

class UpdaterInstallPlace : public UpdaterInstall, public testing::WithParamInterface<PlaceCase>
{};

TEST_P(UpdaterInstallPlace, CannotReplaceBeforeAnythingIsDownloaded)
{
    signAndNotarize(newApp);
    const auto release = serve(newApp, v101);
    GetParam().arrange(bundle, files);
    EXPECT_EQ(install(release), Failure::cannotReplace);
    EXPECT_EQ(server.requests().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    UpdaterInstallPlace,
    testing::Values(PlaceCase{"translocated",
                              [](fs::path &bundle, ScriptedFileOperations &) {
                                  const fs::path moved = bundle.parent_path() / "AppTranslocation"
                                      / "Pendrowel Display.app";
                                  fs::create_directories(moved.parent_path());
                                  fs::rename(bundle, moved);
                                  bundle = moved;
                              }},
                    PlaceCase{"readOnlyMount",
                              [](fs::path &bundle, ScriptedFileOperations &files) {
                                  files.readOnlyMounts.insert(bundle.parent_path());
                              }},
                    PlaceCase{"folderNotWritable",
                              [](fs::path &bundle, ScriptedFileOperations &files) {
                                  files.notWritable.insert(bundle.parent_path());
                              }},
                    PlaceCase{"bundleNotWritable",
                              [](fs::path &bundle, ScriptedFileOperations &files) {
                                  files.notWritable.insert(bundle);
                              }},
                    PlaceCase{"notAnApp",
                              [](fs::path &bundle, ScriptedFileOperations &) {
                                  const fs::path moved = bundle.parent_path() / "Pendrowel Display";
                                  fs::rename(bundle, moved);
                                  bundle = moved;
                              }},
                    PlaceCase{"noReplacementFolder",
                              [](fs::path &, ScriptedFileOperations &files) {
                                  files.failFolders = true;
                              }}),
    CaseName());

TEST_F(UpdaterInstall, AShortArchiveIsDamagedWithoutBeingHashed)
{
    signAndNotarize(newApp);
    auto release = serve(newApp, v101);
    const std::string path = release.url.substr(release.url.find("/mac/"));
    // The service sends one byte less than the manifest announced.
    const std::string whole = readFile(root / "release-1.0.1.zip");
    server.answer(path, {.status = 200, .body = whole.substr(0, whole.size() - 1)});
    EXPECT_EQ(install(release), Failure::damaged);
    EXPECT_EQ(files.digests(), 0);
    expectUntouched();
}

TEST_F(UpdaterInstall, AChangedByteIsDamaged)
{
    signAndNotarize(newApp);
    auto release = serve(newApp, v101);
    const std::string path = release.url.substr(release.url.find("/mac/"));
    std::string body = readFile(root / "release-1.0.1.zip");
    body[body.size() / 2] ^= 0x01;
    server.answer(path, {.status = 200, .body = body});
    EXPECT_EQ(install(release), Failure::damaged);
    EXPECT_EQ(files.digests(), 1);
    expectUntouched();
}

TEST_F(UpdaterInstall, MoreBytesThanAnnouncedAreDamaged)
{
    signAndNotarize(newApp);
    auto release = serve(newApp, v101);
    const std::string path = release.url.substr(release.url.find("/mac/"));
    server.answer(path, {.status = 200, .body = readFile(root / "release-1.0.1.zip") + "extra"});
    EXPECT_EQ(install(release), Failure::damaged);
    expectUntouched();
}

TEST_F(UpdaterInstall, AnErrorBodyOverTheAnnouncedSizeIsDamaged)
{
    signAndNotarize(newApp);
    auto release = serve(newApp, v101);
    const std::string path = release.url.substr(release.url.find("/mac/"));
    server.answer(path, {.status = 500, .body = std::string(release.size + 1, 'x')});
    EXPECT_EQ(install(release), Failure::damaged);
    expectUntouched();
}

TEST_F(UpdaterInstall, ARedirectOrAnotherStatusIsADownloadFailure)
{
    signAndNotarize(newApp);
    auto release = serve(newApp, v101);
    const std::string path = release.url.substr(release.url.find("/mac/"));
    server.answer("/elsewhere.zip", {.status = 200, .body = readFile(root / "release-1.0.1.zip")});
    server.answer(path, {.status = 302, .headers = {{"Location", "/elsewhere.zip"}}});
    EXPECT_EQ(install(release), Failure::download);
    EXPECT_EQ(server.requestsFor("/elsewhere.zip").size(), 0u);
    server.answer(path, {.status = 404});
    EXPECT_EQ(install(release), Failure::download);
    expectUntouched();
}

// What goes into the release: changes to the staged new bundle after signing, or other signing.
struct ContentCase
{
    std::string name;
    std::function<void(const UpdaterFixture::Path &app)> prepare; // on the unsigned new bundle
    Failure::Case failure;
    std::string archivedName = "Pendrowel Display.app";
    Version announced = v101;
};

class UpdaterInstallContent : public UpdaterInstall, public testing::WithParamInterface<ContentCase>
{};

TEST_P(UpdaterInstallContent, FailsAndLeavesTheOldBundleAsItWas)
{
    GetParam().prepare(newApp);
    const Path archived = staging / GetParam().archivedName;
    if (archived != newApp) {
        fs::rename(newApp, archived);
    }
    const auto release = serve(archived, GetParam().announced);
    EXPECT_EQ(install(release), GetParam().failure);
    expectUntouched();
}

void signWith(const fs::path &app,
              const crypto::Ed25519PrivateKey &key,
              std::string_view team,
              std::string_view identifier = Updater::bundleID)
{
    UpdaterFixture::signWith(app, key, team, identifier);
}

void notarize(const fs::path &app,
              const crypto::Ed25519PrivateKey &key = UpdaterFixture::notaryKey())
{
    ASSERT_TRUE(signing::notarizeBundle(app, key));
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    UpdaterInstallContent,
    testing::Values(
        ContentCase{"anotherName",
                    [](const fs::path &app) { UpdaterFixture::signAndNotarize(app); },
                    Failure::unpack,
                    "Pendrowel Display Beta.app"},
        ContentCase{"anotherTeam",
                    [](const fs::path &app) {
                        signWith(app, UpdaterFixture::strangerKey(), "Q1W2E3R4T5");
                        notarize(app);
                    },
                    Failure::notOurs},
        ContentCase{"ourTeamNameUnpinnedKey",
                    [](const fs::path &app) {
                        signWith(app, UpdaterFixture::strangerKey(), "P7D3RW4L9N");
                        notarize(app);
                    },
                    Failure::notOurs},
        ContentCase{"anotherIdentifier",
                    [](const fs::path &app) {
                        signWith(app, UpdaterFixture::makerKey(), "P7D3RW4L9N", "org.other");
                        notarize(app);
                    },
                    Failure::notOurs},
        ContentCase{
            "notNotarized",
            [](const fs::path &app) { signWith(app, UpdaterFixture::makerKey(), "P7D3RW4L9N"); },
            Failure::notOurs},
        ContentCase{"notarizedByTheMaker",
                    [](const fs::path &app) {
                        signWith(app, UpdaterFixture::makerKey(), "P7D3RW4L9N");
                        notarize(app, UpdaterFixture::makerKey());
                    },
                    Failure::notOurs},
        ContentCase{"extraFile",
                    [](const fs::path &app) {
                        UpdaterFixture::signAndNotarize(app);
                        UpdaterFixture::writeFile(app / "Contents/MacOS/helper", "extra");
                    },
                    Failure::notOurs},
        ContentCase{"extraFileInSignatureFolder",
                    [](const fs::path &app) {
                        UpdaterFixture::signAndNotarize(app);
                        UpdaterFixture::writeFile(app / "Contents/_CodeSignature/more", "extra");
                    },
                    Failure::notOurs},
        ContentCase{"changedFile",
                    [](const fs::path &app) {
                        UpdaterFixture::signAndNotarize(app);
                        UpdaterFixture::writeFile(app / "Contents/lib/libpendrowel.so.1.0", "evil");
                    },
                    Failure::notOurs},
        ContentCase{"removedFile",
                    [](const fs::path &app) {
                        UpdaterFixture::signAndNotarize(app);
                        fs::remove(app / "Contents/lib/libpendrowel.so.1.0");
                    },
                    Failure::notOurs},
        ContentCase{"remodedFile",
                    [](const fs::path &app) {
                        UpdaterFixture::signAndNotarize(app);
                        fs::permissions(app / "Contents/MacOS/pendrowel-display", fs::perms(0775));
                    },
                    Failure::notOurs},
        ContentCase{"signedLinkOut",
                    [](const fs::path &app) {
                        fs::create_symlink("../../../../etc/passwd", app / "Contents/lib/config");
                        UpdaterFixture::signAndNotarize(app);
                    },
                    Failure::notOurs},
        ContentCase{"signedAbsoluteLink",
                    [](const fs::path &app) {
                        fs::create_symlink("/etc/passwd", app / "Contents/lib/config");
                        UpdaterFixture::signAndNotarize(app);
                    },
                    Failure::notOurs},
        ContentCase{"olderInsideThanAnnounced",
                    [](const fs::path &app) { UpdaterFixture::signAndNotarize(app); },
                    Failure::notNewer,
                    "Pendrowel Display.app",
                    Version{{1, 0, 2}}},
        ContentCase{"sameAsRunning",
                    [](const fs::path &app) {
                        fs::remove_all(app);
                        UpdaterFixture::makeBundle(app, "1.0.0");
                        UpdaterFixture::signAndNotarize(app);
                    },
                    Failure::notNewer,
                    "Pendrowel Display.app",
                    Version{{1, 0, 0}}}),
    CaseName());

TEST_F(UpdaterInstall, ARevokedMakerKeyIsNotOurs)
{
    signAndNotarize(newApp);
    const auto release = serve(newApp, v101);
    trusted.revoked.push_back(makerKey().publicKey());
    EXPECT_EQ(install(release), Failure::notOurs);
    expectUntouched();
}

// Entries no tool of ours writes: a path out of the unpack folder.
TEST_F(UpdaterInstall, EntriesLeavingTheUnpackFolderAreRefused)
{
    signAndNotarize(newApp);
    const fs::path victim = root / "victim";
    for (const std::string &name :
         {"../../victim"s, "Pendrowel Display.app/../../../victim"s, victim.native()}) {
        auto entries = archives::treeEntries(newApp);
        entries.push_back({name, archives::PackEntry::Kind::file, 0644, {}, "written"});
        const auto release = serve(entries, v101);
        EXPECT_EQ(install(release), Failure::unpack) << name;
        EXPECT_FALSE(fs::exists(victim)) << name;
        expectUntouched();
    }
}

TEST_F(UpdaterInstall, AWriteThroughAnUnpackedLinkIsRefused)
{
    signAndNotarize(newApp);
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    auto entries = archives::treeEntries(newApp);
    entries.push_back({"Pendrowel Display.app/out",
                       archives::PackEntry::Kind::link,
                       0777,
                       {},
                       {},
                       outside.native()});
    entries.push_back({"Pendrowel Display.app/out/planted",
                       archives::PackEntry::Kind::file,
                       0644,
                       {},
                       "written"});
    const auto release = serve(entries, v101);
    EXPECT_EQ(install(release), Failure::unpack);
    EXPECT_FALSE(fs::exists(outside / "planted"));
    expectUntouched();
}

TEST_F(UpdaterInstall, AFailedSwapMovesTheOldBundleBack)
{
    signAndNotarize(newApp);
    const auto release = serve(newApp, v101);
    files.failingRenames = {2}; // the new bundle into place
    EXPECT_EQ(install(release), Failure::cannotReplace);
    expectUntouched();
}

TEST_F(UpdaterInstall, WhenMovingBackFailsTooTheOldBundleIsKept)
{
    signAndNotarize(newApp);
    const auto release = serve(newApp, v101);
    files.failingRenames = {2, 3};
    EXPECT_EQ(install(release), Failure::cannotReplace);
    EXPECT_FALSE(fs::exists(bundle));
    const auto left = leftovers();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(".Pendrowel Display.update.")) << left[0];
    EXPECT_EQ(snapshot(folder / left[0] / "old.app"), before);
}

// The checks run on a worker, which reads nothing of the caller's context: the caller may let
// the context go while the worker runs, as a program that quits does.
TEST_F(UpdaterInstall, TheWorkerOwnsWhatItReads)
{
    signAndNotarize(newApp);
    const auto release = serve(newApp, v101);
    files.holdAt = ScriptedFileOperations::Step::digest;
    auto installing = std::make_unique<Updater::Context>(context());
    bool ended = false;
    const auto run = [](Updater::Release given,
                        Path over,
                        const Updater::Context &with,
                        bool &done) -> QCoro::Task<> {
        co_await Updater::install(given, over, Version{{1, 0, 0}}, with);
        done = true;
    };
    detach(run(release, bundle, *installing, ended), "the test's install");
    ASSERT_TRUE(lookUntil([&] { return files.holding(); }));
    installing.reset();
    files.letGo();
    ASSERT_TRUE(lookUntil([&] { return ended; }));
    EXPECT_EQ(Updater::version(bundle), v101);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(UpdaterInstall, WhenTheOldBundleCannotBeMovedAsideNothingChanges)
{
    signAndNotarize(newApp);
    const auto release = serve(newApp, v101);
    files.failingRenames = {1};
    EXPECT_EQ(install(release), Failure::cannotReplace);
    expectUntouched();
}

} // namespace
