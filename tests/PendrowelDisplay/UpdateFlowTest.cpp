// The update flow alone against the updater's loopback service: what a check shows, when an
// install is refused, how it fails, installs and relaunches, quitting during an install, and the
// move offer.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include <gtest/gtest.h>

#include "PendrowelDisplay/model/UpdateFlow.h"
#include "PendrowelDisplay/model/UpdateServices.h"
#include "TolvoStream/UpdaterFixture.h"
#include "core/Detached.h"
#include "core/Json.h"
#include "support/CaseName.h"
#include "support/LookUntil.h"
#include "support/ModelFakes.h"
#include "support/StandInProcess.h"
#include "support/VirtualTime.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testCases::PrintTo;
using Updater::Version;

// The bundle under test starts at 1.0.0, and serveNewer() offers 1.0.1.
const Version v100{{1, 0, 0}};
const Version v101{{1, 0, 1}};

class UpdateFlowTest : public UpdaterFixture
{
protected:
    // Each test gets its own signed bundle on disk, because installs replace it for real.
    void SetUp() override
    {
        makeBundle(bundle, "1.0.0");
        signAndNotarize(bundle);
    }

    // The flow goes first, while the services, desktop and clock it was given still exist. Work
    // already posted to the virtual clock then runs before the fixture's members are destroyed.
    void TearDown() override
    {
        flow.reset();
        time.runPosted();
    }

    // The flow of a copy at `current` running from `running`.
    void make(std::optional<Version> current, fs::path running)
    {
        // The flow is handed a reference to these services, so the fixture owns them. A test that
        // calls make() twice must reset the flow first, or the old flow would briefly refer to
        // destroyed services.
        updates = std::make_unique<UpdateServices>(
            UpdateServices{.context = context(),
                           .bundle = std::move(running),
                           .current = current,
                           .system = Version{{12, 0, 0}},
                           .applicationFolders = {root / "Applications folder"},
                           .relaunch = [this](const fs::path &target) {
                               // The target is recorded before the outcome is decided, so
                               // `relaunched` shows an attempt even when relaunchStarts is false.
                               // In that case the real relaunch is not called. Otherwise it is
                               // given the pid of `standIn` as the process to wait for, not that
                               // of the test.
                               relaunched = target;
                               return relaunchStarts && Updater::relaunch(target, standIn.pid());
                           }});
        flow = std::make_unique<UpdateFlow>(
            *updates,
            desktop,
            time,
            time,
            UpdateFlow::Owner{
                .offered = [this]() -> const std::optional<Updater::Release> & {
                    // The return type is written out because a lambda would otherwise deduce a
                    // copy. The offer lives in `shown`, so a test can also place one there by hand
                    // without a check.
                    return shown.update;
                },
                .offer =
                    [this](std::optional<Updater::Release> release) {
                        shown.update = std::move(release);
                    },
                .showNote = [this](std::string note) { shown.note = std::move(note); },
                .updating = [this] { return shown.updating; },
                .setUpdating = [this](bool updating) { shown.updating = updating; },
                .idle = [this] { return shown.idle; },
                .installed = [this] { ++shown.installed; },
                .log =
                    [this](std::string_view line) {
                        shown.logged.emplace_back(line);
                    }});
    }

    void make() { make(v100, bundle); }

    // Runs one check to its end. `manual` tells a check the user asked for from an automatic one,
    // and the tests expect different notes for the two.
    void check(bool manual)
    {
        bool done = false;
        // The coroutine takes what it needs as parameters, not captures: captures live in the
        // lambda object, while parameters are kept in the coroutine's own frame across
        // suspensions.
        const auto checking = [](UpdateFlow &checked, bool isManual, bool &ended) -> QCoro::Task<> {
            co_await checked.check(isManual);
            ended = true;
        };
        detach(checking(*flow, manual, done), "the test's check");
        ASSERT_TRUE(lookUntil([&] { return done; }));
    }

    // Publishes the release as the JSON the flow fetches. The notes are fixed text and minOS is
    // left out, whatever the release given holds.
    void serveManifest(const Updater::Release &release)
    {
        server.answer("/mac/latest.json",
                      {.status = 200,
                       .body = Json{{"version", release.version.description()},
                                    {"url", release.url},
                                    {"sha256", release.sha256},
                                    {"size", release.size},
                                    {"notes", "Steadier picture."}}
                                   .dump()});
    }

    // A signed 1.0.1 whose executable leaves the marker when it runs.
    Updater::Release serveNewer(bool ours = true)
    {
        const Path newApp = staging / "Pendrowel Display.app";
        makeBundle(newApp, "1.0.1");
        // The script is written before signing so that the signature covers it. Running it creates
        // the marker, which is how a test sees that the new version was really started.
        writeFile(newApp / "Contents/MacOS/pendrowel-display",
                  "#!/bin/sh\necho started > '" + marker.native() + "'\n");
        if (ours) {
            signAndNotarize(newApp);
        } else {
            // A release that is not ours carries the same `team` but is signed with another key,
            // and it is not notarized.
            signWith(newApp, strangerKey(), team);
        }
        // The manifest is built from what serve() returned, so its url, hash and size describe the
        // archive on offer.
        const Updater::Release release = serve(newApp, v101);
        serveManifest(release);
        return release;
    }

    // The install task ended, or the application was told to end for the relaunch.
    bool installEnded()
    {
        // Two endings are needed: a failed or waiting install clears `updating`, while a
        // successful one asks the desktop to terminate for the relaunch. The result is false if
        // neither came in time.
        return lookUntil([&] { return !shown.updating || desktop.terminated > 0; });
    }

    // What the flow showed through the model, as the model keeps it.
    struct Shown
    {
        std::optional<Updater::Release> update;
        std::string note;
        bool updating = false;
        // Idle by default, so an install is allowed unless a test says a session runs.
        bool idle = true;
        int installed = 0;
        std::vector<std::string> logged;
    };

    VirtualTime time;
    FakeDesktop desktop;
    Shown shown;
    std::unique_ptr<UpdateServices> updates;
    std::unique_ptr<UpdateFlow> flow;
    StandInProcess standIn;
    // Empty until a relaunch is tried, whether or not it then starts.
    std::optional<fs::path> relaunched;
    bool relaunchStarts = true;
    Path marker = root / "marker";
};

TEST_F(UpdateFlowTest, ADevelopmentCopyNeverLooks)
{
    // No current version marks a development copy. The automatic check must stay silent and the
    // manual one must explain itself, while neither reaches the server nor moves the time of the
    // last check.
    make(std::nullopt, bundle);
    const SystemTime before = flow->lastCheck();
    check(false);
    EXPECT_EQ(shown.note, "");
    check(true);
    EXPECT_EQ(shown.note, "This copy was built for development and does not update itself.");
    EXPECT_EQ(flow->lastCheck(), before);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdateFlowTest, ChecksShowWhatIsOffered)
{
    make();
    // A successful status with a body that is no manifest. It counts as no release, yet the time
    // of the last check still moves on.
    server.answer("/mac/latest.json", {.status = 200, .body = "<html>"});
    check(true);
    EXPECT_EQ(shown.note, Updater::words(Updater::Failure::noRelease, serviceHost));
    EXPECT_GT(flow->lastCheck(), SystemTime{});

    serveNewer();
    check(true);
    ASSERT_NE(shown.update, std::nullopt);
    EXPECT_EQ(shown.update->version, v101);
    EXPECT_EQ(shown.note, "");

    // Set by hand so that any write to the note by the automatic check would show.
    shown.note = "Checking";
    server.answer("/mac/latest.json", {.status = 404, .body = "no"});
    check(false);
    EXPECT_EQ(shown.update, std::nullopt) << "an automatic miss clears the offer";
    EXPECT_EQ(shown.note, "Checking") << "and keeps the note";

    // The same version as the running copy must not be offered. Nothing is downloaded here, so the
    // hash needs only the 64 digits of a SHA-256 value.
    serveManifest({.version = v100,
                   .url = "https://pendrowel.example/mac/download/Pendrowel-Display-1.0.0.zip",
                   .sha256 = std::string(64, 'a'),
                   .size = 10,
                   .notes = "",
                   .minOS = std::nullopt});
    check(true);
    EXPECT_EQ(shown.update, std::nullopt);
    EXPECT_EQ(shown.note, "Pendrowel Display is up to date.");
}

TEST_F(UpdateFlowTest, InstallsAndRelaunches)
{
    make();
    serveNewer();
    check(true);
    ASSERT_NE(shown.update, std::nullopt);

    // install() returns while the work goes on, so `updating` and the first note must be set
    // before it returns.
    flow->install();
    EXPECT_TRUE(shown.updating);
    EXPECT_EQ(shown.note, "Downloading version 1.0.1");
    ASSERT_TRUE(installEnded());
    EXPECT_EQ(desktop.terminated, 1);
    EXPECT_EQ(shown.installed, 1) << "the model was not told before the relaunch";
    // Read from the bundle on disk, so this proves the swap and not just what the flow reported.
    EXPECT_EQ(Updater::version(bundle), v101);
    EXPECT_EQ(relaunched, bundle);
    // The new copy must wait for the old process. The marker may appear only once `standIn` has
    // ended, or two versions would run at once.
    EXPECT_FALSE(fs::exists(marker)) << "started before the old process ended";
    standIn.end();
    ASSERT_TRUE(lookUntil([&] { return fs::exists(marker); }));
    EXPECT_EQ(readFile(marker), "started\n");
    const auto logged = shown.logged;
    EXPECT_NE(std::find(logged.begin(), logged.end(), "update: installing 1.0.1 over 1.0.0"),
              logged.end());
}

TEST_F(UpdateFlowTest, WithoutARelaunchTheNewVersionWaitsInPlace)
{
    relaunchStarts = false;
    make();
    serveNewer();
    check(true);
    flow->install();
    ASSERT_TRUE(installEnded());
    EXPECT_EQ(shown.note,
              "Version 1.0.1 is in place. Quit Pendrowel Display and open it again to use it.");
    // The offer is cleared because the bundle on disk is already new, and the old program is left
    // running for the user to quit.
    EXPECT_EQ(shown.update, std::nullopt);
    EXPECT_EQ(desktop.terminated, 0);
}

TEST_F(UpdateFlowTest, AReleaseNotOursFailsAndStaysOnOffer)
{
    make();
    serveNewer(false);
    check(true);
    flow->install();
    ASSERT_TRUE(installEnded());
    EXPECT_EQ(shown.note, Updater::words(Updater::Failure::notOurs, serviceHost));
    // The offer stays after a failure, so the user can try again, and the old bundle is still in
    // place.
    EXPECT_NE(shown.update, std::nullopt);
    EXPECT_EQ(Updater::version(bundle), v100);
    const auto logged = shown.logged;
    EXPECT_NE(std::find(logged.begin(), logged.end(), "update: failed, notOurs"), logged.end());
}

TEST_F(UpdateFlowTest, RefusedInstallsDownloadNothing)
{
    make();
    serveNewer();
    check(true);
    // Counted after the check, so any later request would come from an install that should have
    // been refused.
    const std::size_t requests = server.requests().size();

    shown.idle = false;
    flow->install();
    EXPECT_FALSE(shown.updating) << "installed while a session runs";
    shown.idle = true;
    shown.idle = false;
    flow->install();
    EXPECT_FALSE(shown.updating);
    shown.idle = true;

    // Copied before the flow is replaced and put back by hand below. A second check would add
    // requests and spoil the comparison with the count.
    const Updater::Release offered = *shown.update;
    flow.reset();
    make(v100, root / "elsewhere" / "Pendrowel Display.app"); // a folder that cannot be replaced
    shown.update = offered;
    flow->install();
    EXPECT_FALSE(shown.updating);
    EXPECT_EQ(shown.note, Updater::words(Updater::Failure::cannotReplace, serviceHost));
    // Where the bundle cannot be replaced, the flow opens the download page for the user instead
    // of fetching anything.
    EXPECT_EQ(desktop.opened, std::vector<std::string>{"https://pendrowel.example/mac"});
    EXPECT_EQ(server.requests().size(), requests);
}

struct QuitCase
{
    std::string name;
    std::optional<ScriptedFileOperations::Step> heldAt; // none: the download never ends
    Version installed; // the bundle's version afterwards
};

// UpdateFlowTest already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class UpdateFlowQuit : public UpdateFlowTest, public testing::WithParamInterface<QuitCase>
{};

// Quit during an install ends the program once the install has ended, cut short at its next
// safe point: nothing is left beside the bundle and nothing is started again.
TEST_P(UpdateFlowQuit, EndsOnceTheInstallHasEndedAndLeavesNothingBehind)
{
    const QuitCase &given = GetParam();
    make();
    const Updater::Release release = serveNewer();
    check(true);
    // Drops the scheme and host to get the path the server knows: a url ending in
    // "/mac/download/X.zip" gives just that part. A url without "/mac/" would make substr throw.
    const std::string path = release.url.substr(release.url.find("/mac/"));
    // Two ways to stop the install at a known stage: the scripted file operations pause at the
    // given step, or the server takes the request for the archive and never answers it.
    if (given.heldAt) {
        files.holdAt = given.heldAt;
    } else {
        server.answer(path, {.delivery = LoopbackHttpsServer::Reply::Delivery::never});
    }
    flow->install();
    // Quitting before the install reached its stage would test an earlier one, so wait until the
    // step is held or the archive has been requested.
    ASSERT_TRUE(lookUntil(
        [&] { return given.heldAt ? files.holding() : !server.requestsFor(path).empty(); }));

    // True tells the caller that an install is under way and that the flow will end the program
    // itself.
    EXPECT_TRUE(flow->quitDuringInstall());
    // Checked only for a held step, which cannot finish before letGo(). A download is not held, so
    // it may be cut short at once.
    if (given.heldAt) {
        EXPECT_EQ(desktop.terminated, 0) << "ended while the install still ran";
    }
    files.letGo();
    ASSERT_TRUE(lookUntil([&] { return desktop.terminated > 0; }));
    EXPECT_EQ(desktop.terminated, 1);
    EXPECT_EQ(Updater::version(bundle), given.installed);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    // Holds for the swapped case too: the new version is in place, but a user who quit does not
    // want it started.
    EXPECT_EQ(relaunched, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Stages,
    UpdateFlowQuit,
    testing::Values(QuitCase{"downloading", std::nullopt, v100},
                    QuitCase{"checking", ScriptedFileOperations::Step::digest, v100},
                    QuitCase{"swapping", ScriptedFileOperations::Step::rename, v101}),
    CaseName());

// What an install that never ended left beside the bundle goes at the next launch; nothing else
// there does.
TEST_F(UpdateFlowTest, AnEndedInstallsFolderGoesAtLaunch)
{
    // The folder name has a random-looking ending after ".update.". The file ".Pendrowel
    // Display.updated" below differs from that prefix in its last character alone, so a looser
    // match would delete it.
    const Path stale = folder / ".Pendrowel Display.update.x7Qa2B";
    fs::create_directories(stale / "unpacked/Pendrowel Display.app/Contents");
    writeFile(stale / "update.zip", "part of an archive");
    fs::create_directories(folder / "Other.app");
    writeFile(folder / ".Pendrowel Display.updated", "not an install's");
    // Creating the flow is the launch. No time is advanced, so the cleaning must be done by then.
    make();
    std::vector<std::string> left = leftovers();
    // Sorted so that the comparison does not depend on the order leftovers() gives.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".Pendrowel Display.updated", "Other.app"}));
}

TEST_F(UpdateFlowTest, ATranslocatedCopyIsOfferedTheMove)
{
    // macOS may run a downloaded app from a read-only copy under a path with this folder in it,
    // where it could not replace itself.
    const Path translocated = root / "AppTranslocation" / "A1" / "Pendrowel Display.app";
    makeBundle(translocated, "1.0.0");
    signAndNotarize(translocated);
    const Path applications = root / "Applications folder";
    // Must exist before the check below, because fs::is_empty throws for a missing path.
    fs::create_directories(applications);
    // Answers are indexes into the alert's buttons, so 1 picks the second one.
    desktop.answers = {1}; // "Not Now"
    make(v100, translocated);
    // The offer comes exactly 300 ms after the flow is made: nothing at 299, one alert at 300.
    time.advance(299ms);
    EXPECT_TRUE(desktop.alerts.empty());
    time.advance(1ms);
    ASSERT_EQ(desktop.alerts.size(), 1U);
    EXPECT_EQ(desktop.alerts[0].message, "Move Pendrowel Display to your Applications folder?");
    EXPECT_EQ(desktop.alerts[0].buttons,
              (std::vector<std::string>{"Move to Applications", "Not Now"}));
    EXPECT_TRUE(fs::is_empty(applications)) << "moved after Not Now";
    EXPECT_EQ(relaunched, std::nullopt);

    desktop.answers = {0};
    relaunchStarts = false;
    // Called directly, the offer does not wait. Two alerts follow, the question and then the
    // failure, which with the earlier question makes three.
    flow->offerMove();
    ASSERT_EQ(desktop.alerts.size(), 3U);
    EXPECT_EQ(desktop.alerts[2].message, "Pendrowel Display could not move itself");
    // The relaunch was tried from the new place before it was refused. The old copy must then keep
    // running, or the user would be left with no program at all.
    EXPECT_EQ(relaunched, applications / "Pendrowel Display.app");
    EXPECT_EQ(desktop.terminated, 0);
}

} // namespace
