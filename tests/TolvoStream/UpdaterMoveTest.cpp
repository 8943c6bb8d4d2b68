/*
 * Checks how Updater::moveToApplications copies a running bundle into the first folder that will
 * take it, and what is left in the folders when a step fails. SetUp makes a signed bundle under
 * Downloads and two empty target folders, the system one being tried before the home one. Tests
 * then prepare an installed copy, leftovers or file faults, call moveRunning(), and compare the
 * returned path, the folder listings and snapshots of the bundles. The source bundle has to come
 * through unchanged, which TearDown checks against runningBefore.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "UpdaterFixture.h"

namespace {

namespace fs = std::filesystem;

class UpdaterMove : public UpdaterFixture
{
protected:
    // The snapshot comes after signing, since it has to include what signing adds to the bundle.
    void SetUp() override
    {
        running = root / "Downloads" / "Pendrowel Display.app";
        makeBundle(running, "1.0.1");
        signAndNotarize(running);
        runningBefore = snapshot(running);
        fs::create_directories(system);
        fs::create_directories(home);
    }

    // A test that alters the running copy itself must take runningBefore again before the move, or
    // this comparison fails.
    void TearDown() override
    {
        // The running copy is never changed.
        EXPECT_EQ(snapshot(running), runningBefore);
    }

    std::optional<Path> moveRunning(const Path &from)
    {
        return Updater::moveToApplications(from, {system, home}, context());
    }

    static std::vector<std::string> names(const Path &folder)
    {
        std::vector<std::string> found;
        for (const auto &entry : fs::directory_iterator(folder)) {
            found.push_back(entry.path().filename().native());
        }
        // The order of a directory_iterator is unspecified, so the names are sorted before they
        // are compared.
        std::sort(found.begin(), found.end());
        return found;
    }

    // A signed installed copy of `version` in `folder`.
    static void installCopy(const Path &folder, const std::string &version)
    {
        makeBundle(folder / "Pendrowel Display.app", version);
        signAndNotarize(folder / "Pendrowel Display.app");
    }

    // Comparing names() with this also shows that no staging or set-aside bundle remains, because
    // directory_iterator lists names that start with a dot too.
    const std::vector<std::string> installedOnly{"Pendrowel Display.app"};
    Path running;
    std::map<std::string, std::string> runningBefore;
    Path system = root / "opt";
    Path home = root / "home" / "Applications";
};

TEST_F(UpdaterMove, CopiesIntoTheFirstWritableFolder)
{
    const auto installed = moveRunning(running);
    EXPECT_EQ(installed, system / "Pendrowel Display.app");
    EXPECT_EQ(snapshot(system / "Pendrowel Display.app"), runningBefore); // modes and links kept
    EXPECT_EQ(names(system), installedOnly);
    EXPECT_TRUE(fs::is_empty(home));
}

TEST_F(UpdaterMove, ANameWithoutAppTouchesNoFolder)
{
    const Path plain = root / "Downloads" / "Pendrowel Display";
    fs::rename(running, plain);
    EXPECT_EQ(moveRunning(plain), std::nullopt);
    // The bundle goes back to its first path because TearDown takes its snapshot there.
    fs::rename(plain, running);
    EXPECT_TRUE(fs::is_empty(system));
    EXPECT_TRUE(fs::is_empty(home));
}

TEST_F(UpdaterMove, FallsThroughToTheHomeFolder)
{
    files.notWritable.insert(system);
    EXPECT_EQ(moveRunning(running), home / "Pendrowel Display.app");
    EXPECT_TRUE(fs::is_empty(system));
    EXPECT_EQ(names(home), installedOnly);
}

TEST_F(UpdaterMove, AMissingFolderIsMadeInsideItsParent)
{
    files.notWritable.insert(system);
    // This removes only the empty Applications folder; its parent stays, so there is a place to
    // make the folder again.
    fs::remove(home);
    EXPECT_EQ(moveRunning(running), home / "Pendrowel Display.app");
    EXPECT_EQ(names(home), installedOnly);
}

TEST_F(UpdaterMove, AFolderThatCannotBeMadeIsPassedOver)
{
    files.notWritable.insert(system);
    fs::remove(home);
    fs::remove(home.parent_path());
    // With a regular file in the parent's place, the home folder cannot be created, and the system
    // folder is not writable, so no target is left.
    writeFile(home.parent_path(), "a file where the home folder would be");
    EXPECT_EQ(moveRunning(running), std::nullopt);
    EXPECT_TRUE(fs::is_empty(system));
}

TEST_F(UpdaterMove, KeepsAnInstalledCopyOfTheSameVersion)
{
    installCopy(system, "1.0.1");
    // The installed copy gets an empty executable and is then signed again, so it passes the check
    // but differs from the running copy. Had it been replaced, its snapshot would equal
    // runningBefore instead of installedBefore.
    writeFile(system / "Pendrowel Display.app/Contents/MacOS/pendrowel-display", "");
    signAndNotarize(system / "Pendrowel Display.app"); // tells it apart from the running copy
    const auto installedBefore = snapshot(system / "Pendrowel Display.app");
    EXPECT_EQ(moveRunning(running), system / "Pendrowel Display.app");
    EXPECT_EQ(snapshot(system / "Pendrowel Display.app"), installedBefore);
    EXPECT_EQ(names(system), installedOnly);
}

TEST_F(UpdaterMove, ReplacesAnOlderInstalledCopy)
{
    installCopy(system, "1.0.0");
    EXPECT_EQ(moveRunning(running), system / "Pendrowel Display.app");
    EXPECT_EQ(snapshot(system / "Pendrowel Display.app"), runningBefore);
    EXPECT_EQ(names(system), installedOnly);
}

TEST_F(UpdaterMove, ReplacesANewerInstalledCopyThatFailsTheCheck)
{
    installCopy(system, "2.0.0");
    // The library is changed after signing and not signed again, so the copy fails the check. Its
    // higher version, 2.0.0 against 1.0.1, must not save it.
    writeFile(system / "Pendrowel Display.app/Contents/lib/libpendrowel.so.1.0", "damaged");
    EXPECT_EQ(moveRunning(running), system / "Pendrowel Display.app");
    EXPECT_EQ(snapshot(system / "Pendrowel Display.app"), runningBefore);
    EXPECT_EQ(names(system), installedOnly);
}

TEST_F(UpdaterMove, AMakerSignedCopyNeedsNoNotary)
{
    fs::remove(running / "Contents/_CodeSignature/Notarization");
    runningBefore = snapshot(running);
    EXPECT_EQ(moveRunning(running), system / "Pendrowel Display.app");
    EXPECT_EQ(names(system), installedOnly);
}

TEST_F(UpdaterMove, ACopyFailingTheCheckIsRemovedInEveryFolder)
{
    // Changed after signing, the bundle no longer passes the check. The copy is refused in the
    // system folder and then in the home folder, and both must end up empty.
    writeFile(running / "Contents/MacOS/pendrowel-display", "changed after signing");
    runningBefore = snapshot(running);
    EXPECT_EQ(moveRunning(running), std::nullopt);
    EXPECT_TRUE(fs::is_empty(system));
    EXPECT_TRUE(fs::is_empty(home));
}

TEST_F(UpdaterMove, LeftoversOfAnInterruptedRunAreCleared)
{
    installCopy(system, "1.0.0");
    // These are the names of the staging copy and of the set-aside old copy. Both lie inside the
    // target folder, so a run that stopped halfway leaves them there, and the next one has to
    // clear them to use the names again.
    makeBundle(system / ".Pendrowel Display.moving.app", "0.1.0");
    makeBundle(system / ".Pendrowel Display.previous.app", "0.2.0");
    EXPECT_EQ(moveRunning(running), system / "Pendrowel Display.app");
    EXPECT_EQ(snapshot(system / "Pendrowel Display.app"), runningBefore);
    EXPECT_EQ(names(system), installedOnly);
}

TEST_F(UpdaterMove, AFailedSwapPutsTheInstalledCopyBack)
{
    installCopy(system, "1.0.0");
    const auto installedBefore = snapshot(system / "Pendrowel Display.app");
    // Without this the move could still succeed in the home folder after the failed swap, and the
    // result would not be empty.
    files.notWritable.insert(home);
    // By this rename the installed copy has already been set aside, so the folder would be without
    // the app if it were not moved back.
    files.failingRenames = {2}; // the staging copy into place
    EXPECT_EQ(moveRunning(running), std::nullopt);
    EXPECT_EQ(snapshot(system / "Pendrowel Display.app"), installedBefore);
    EXPECT_EQ(names(system), installedOnly);
}

} // namespace
