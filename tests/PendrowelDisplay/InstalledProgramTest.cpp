#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/types.h>

#include "DesktopEntryReading.h"
#include "GoldenCompare.h"
#include "PendrowelDisplay/live/ApplicationEntry.h"
#include "PendrowelDisplay/live/SingleInstance.h"
#include "PendrowelDisplay/preview/Renderer.h"
#include "ProgramInTheTray.h"
#include "RenderProgram.h"
#include "TolvoStream/updater/Updater.h"
#include "core/BuildSettings.h"
#include "core/Json.h"
#include "harness/ReceiverHarness.h"
#include "support/LookUntil.h"
#include "support/TreeSnapshot.h"

namespace {

namespace fs = std::filesystem;

constexpr auto safetyNet = ProgramInTheTray::safetyNet;
const fs::path bundleName{std::string(Updater::bundleName)};
const fs::path executableInBundle = fs::path("Contents/MacOS") / Updater::executableName;

QString text(const fs::path &path)
{
    return QString::fromStdString(path.native());
}

std::string readFile(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void writeFile(const fs::path &path, const std::string &contents)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

// Runs a tool to its end: its standard output, or none when it failed.
std::optional<std::string>
run(const QString &program,
    const QStringList &arguments,
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(program, arguments);
    if (!tool.waitForFinished(5 * 60 * 1000) || tool.exitStatus() != QProcess::NormalExit
        || tool.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(u' ').toStdString()
                      << " failed";
        return std::nullopt;
    }
    return tool.readAllStandardOutput().toStdString();
}

std::optional<std::string> sign(const QStringList &arguments)
{
    return run(QStringLiteral(PENDROWEL_SIGN_TOOL), arguments);
}

// The names in a folder.
std::vector<std::string> names(const fs::path &folder)
{
    std::vector<std::string> found;
    for (const auto &entry : fs::directory_iterator(folder)) {
        found.push_back(entry.path().filename().native());
    }
    return found;
}

// A process that is not this one's child has ended when it is gone or a zombie.
bool ended(pid_t pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t state = stat.rfind(')');
    return state == std::string::npos || stat.substr(state + 2, 1) == "Z";
}

// One version's release as scripts/release makes it: this build's bundle with the version in its
// Info.plist, signed and notarized with this run's keys, zipped; served from `served` with the
// manifest that announces it.
struct Release
{
    std::string version;
    fs::path bundle; // as signed; the archive holds it
    fs::path served; // latest.json and download/<archive>
};

// The release command's steps over this build's own install step, once per run of this program:
// version 1.0.0 to install, 1.0.1 to offer, and 1.0.1 with one byte of its executable changed
// after signing.
class ReleasesOfThisBuild : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        made = new QTemporaryDir;
        const fs::path staged = root() / "staged";
        ready = run(QStringLiteral(PENDROWEL_CMAKE),
                    {QStringLiteral("--install"),
                     QStringLiteral(PENDROWEL_BUILD_FOLDER),
                     QStringLiteral("--component"),
                     QStringLiteral("bundle"),
                     QStringLiteral("--prefix"),
                     text(staged),
                     QStringLiteral("--strip")})
                    .has_value();
        const auto maker = sign({QStringLiteral("keygen"), text(root() / "maker.key")});
        const auto notary = sign({QStringLiteral("keygen"), text(root() / "notary.key")});
        ready = ready && maker && notary;
        if (!ready) {
            return;
        }
        makerKey = QString::fromStdString(*maker).trimmed();
        notaryKey = QString::fromStdString(*notary).trimmed();
        first = release(staged / bundleName, "1.0.0", "first");
        offered = release(staged / bundleName, "1.0.1", "offered");
        tampered = release(staged / bundleName, "1.0.1", "tampered", [](const fs::path &bundle) {
            const fs::path executable = bundle / executableInBundle;
            std::string bytes = readFile(executable);
            bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
            writeFile(executable, bytes);
        });
    }

    static void TearDownTestSuite()
    {
        delete made;
        made = nullptr;
    }

    static fs::path root() { return made->path().toStdString(); }

    static fs::path archiveOf(const Release &release)
    {
        return release.served / "download" / ("Pendrowel-Display-" + release.version + ".zip");
    }

    static inline QTemporaryDir *made = nullptr;
    static inline bool ready = false;
    static inline QString makerKey;
    static inline QString notaryKey;
    static inline Release first;
    static inline Release offered;
    static inline Release tampered;

private:
    static Release release(const fs::path &staged,
                           const std::string &version,
                           const std::string &name,
                           const std::function<void(const fs::path &)> &afterSigning = {})
    {
        const Release result{version, root() / name / bundleName, root() / name / "served"};
        fs::create_directories(result.bundle.parent_path());
        fs::copy(staged,
                 result.bundle,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        const fs::path plist = result.bundle / "Contents/Info.plist";
        writeFile(
            plist,
            std::regex_replace(readFile(plist),
                               std::regex("(<key>CFBundleShortVersionString</key>\\s*<string>)"
                                          "[^<]*"),
                               "$01" + version));
        const QString bundle = text(result.bundle);
        EXPECT_TRUE(sign({QStringLiteral("sign"),
                          bundle,
                          text(root() / "maker.key"),
                          QString::fromLatin1(Updater::bundleID),
                          QString::fromLatin1(buildSettings::updateTeam)}));
        EXPECT_TRUE(sign({QStringLiteral("notarize"), bundle, text(root() / "notary.key")}));
        if (afterSigning) {
            afterSigning(result.bundle);
        }
        const fs::path archive = archiveOf(result);
        fs::create_directories(archive.parent_path());
        const auto zipped = sign({QStringLiteral("zip"), bundle, text(archive)});
        std::smatch figures;
        const std::string said = zipped.value_or("");
        EXPECT_TRUE(
            std::regex_search(said, figures, std::regex("size (\\d+)\nsha256 ([0-9a-f]{64})")))
            << said;
        const Json manifest = {
            {"version", version},
            {"url", "https://127.0.0.1/mac/download/" + archive.filename().native()},
            {"sha256", figures.size() == 3 ? figures[2].str() : ""},
            {"size", figures.size() == 3 ? std::stoll(figures[1].str()) : 0},
            {"notes", "A release made for this test run."},
        };
        writeFile(result.served / "latest.json", manifest.dump());
        return result;
    }
};

// The release installed by the install command into a temporary Applications folder, with its
// desktop entry in a temporary data folder.
class InstalledRelease : public ReleasesOfThisBuild
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ready) << "the releases of this build could not be made";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), text(dataFolder));
        ASSERT_TRUE(run(QStringLiteral(PENDROWEL_INSTALL_COMMAND),
                        {text(archiveOf(first)), text(applications)},
                        environment));
    }

    QTemporaryDir place;
    fs::path applications = fs::path(place.path().toStdString()) / "Applications";
    fs::path dataFolder = fs::path(place.path().toStdString()) / "share";
    fs::path bundle = applications / bundleName;
    fs::path executable = bundle / executableInBundle;
};

// The install puts exactly the archive's bundle into the folder it makes, lists it among the
// desktop's applications with its icon, and the installed program draws the screenshot mode's
// states as the goldens show them: with the fonts of its own bundle, as no other folder is read.
TEST_F(InstalledRelease, IsTheArchivesBundleListedWithItsIconAndDrawsTheGoldens)
{
    EXPECT_EQ(names(applications), std::vector<std::string>{bundleName.native()});
    EXPECT_EQ(treeSnapshot(bundle), treeSnapshot(first.bundle));

    const std::string entry =
        readFile(dataFolder / "applications" / std::string(ApplicationEntry::fileName));
    EXPECT_EQ(desktopentry::unquotedExec(desktopentry::value(entry, "Exec")), executable.native())
        << entry;
    EXPECT_TRUE(fs::is_regular_file(desktopentry::unescaped(desktopentry::value(entry, "Icon"))))
        << entry;

    const QString renders = place.filePath(QStringLiteral("renders"));
    const RenderRun rendered =
        runRenderProgram(text(executable), {QStringLiteral("-renderMenus"), renders});
    ASSERT_EQ(rendered.exitCode, 0);
    const QDir goldens(QStringLiteral(PENDROWEL_GOLDENS_FOLDER));
    const QDir diffs(QStringLiteral(PENDROWEL_GOLDEN_DIFFS_FOLDER "/installed"));
    QDir().mkpath(diffs.path());
    for (const preview::State &state : Renderer::states()) {
        const QString file = QString::fromStdString(state.name) + QStringLiteral(".png");
        const QString mismatch = goldenMismatch(QDir(renders).filePath(file),
                                                goldens.filePath(file),
                                                diffs.filePath(file));
        EXPECT_TRUE(mismatch.isEmpty()) << mismatch.toStdString();
    }
}

// The installed program running in a tray against the stand-in service, on the standard port as
// the real service, trusting this run's keys; its Update button pressed once the service's
// manifest was read.
class UpdatingTheInstalledRelease : public InstalledRelease
{
protected:
    void TearDown() override
    {
        // A copy that came back belongs to no one else: it is stopped by its own process ID.
        if (const auto pid = relaunched()) {
            ::kill(*pid, SIGTERM);
            lookUntil([&] { return ended(*pid); }, safetyNet);
        }
    }

    void pressUpdateOffering(const Release &release)
    {
        harness.serveReleases(release.served.native());
        const fs::path ca = fs::path(program.home().toStdString()) / "ca.pem";
        writeFile(ca, harness.trustedCas().constFirst().toPem().toStdString());
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PENDROWEL_SERVICE_ORIGIN"),
                           QString::fromStdString(harness.origin()));
        environment.insert(QStringLiteral("PENDROWEL_SERVICE_CA"), text(ca));
        environment.insert(QStringLiteral("PENDROWEL_MAKER_KEYS"), makerKey);
        environment.insert(QStringLiteral("PENDROWEL_NOTARY_KEYS"), notaryKey);
        program.finishSetup();
        ASSERT_NO_FATAL_FAILURE(program.launch(environment));
        // The look for a release is the first thing a launch does; the banner follows its answer.
        ASSERT_TRUE(harness.waitUntilServed("/mac/latest.json", safetyNet))
            << "the installed program never asked for the manifest";
        const auto update = program.focusInTheMenu(QStringLiteral("Update"));
        ASSERT_TRUE(update);
        ASSERT_TRUE(program.press(*update));
    }

    bool logged(const std::string &line) { return program.log().contains(line.c_str()); }

    // The copy of the program that holds the session's claim, when it runs from this bundle.
    std::optional<pid_t> relaunched()
    {
        const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(
            QString::fromLatin1(SingleInstance::busName));
        if (!pid.isValid()) {
            return std::nullopt;
        }
        std::error_code error;
        const fs::path running =
            fs::read_symlink("/proc/" + std::to_string(pid.value()) + "/exe", error);
        if (error || running != executable || pid.value() == program.process().processId()) {
            return std::nullopt;
        }
        return static_cast<pid_t>(pid.value());
    }

    ReceiverHarness harness{443};
    ProgramInTheTray program{text(executable)};
};

// The offered release is downloaded, proven and swapped in; the program ends, comes back from
// the same place as the new version, and nothing but the bundle is left beside it.
TEST_F(UpdatingTheInstalledRelease, ComesBackAsTheOfferedVersion)
{
    ASSERT_NO_FATAL_FAILURE(pressUpdateOffering(offered));

    ASSERT_TRUE(lookUntil([&] { return program.ended(); }, safetyNet))
        << "the program did not end for its relaunch";
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
    EXPECT_TRUE(harness.waitUntilServed("/mac/download/Pendrowel-Display-1.0.1.zip"));
    ASSERT_TRUE(lookUntil([&] { return logged("Pendrowel Display 1.0.1 started"); }, safetyNet))
        << "no copy came back as 1.0.1";
    EXPECT_TRUE(lookUntil([&] { return relaunched().has_value(); }, safetyNet))
        << "the copy that came back is not the installed bundle's";
    EXPECT_EQ(names(applications), std::vector<std::string>{bundleName.native()});
    EXPECT_EQ(treeSnapshot(bundle), treeSnapshot(offered.bundle));
}

// A release whose executable changed after it was signed is downloaded and refused: the program
// says why and keeps running, and the installed copy is the same byte for byte.
TEST_F(UpdatingTheInstalledRelease, RefusesATamperedReleaseAndStaysAsItWas)
{
    const std::map<std::string, std::string> before = treeSnapshot(bundle);
    ASSERT_NO_FATAL_FAILURE(pressUpdateOffering(tampered));

    ASSERT_TRUE(lookUntil([&] { return logged("update: failed, notOurs"); }, safetyNet))
        << "the tampered release was not refused as not ours";
    EXPECT_TRUE(harness.waitUntilServed("/mac/download/Pendrowel-Display-1.0.1.zip"));
    EXPECT_FALSE(program.ended());
    EXPECT_EQ(names(applications), std::vector<std::string>{bundleName.native()});
    EXPECT_EQ(treeSnapshot(bundle), before);
}

} // namespace
