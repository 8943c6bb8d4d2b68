#include "UpdaterFixture.h"

#include <fstream>
#include <iterator>

#include <QProcess>

#include "core/Hex.h"
#include "harness/RunTask.h"
#include "harness/TestCertificates.h"
#include "platform/files/FileDigest.h"
#include "platform/http/QtHttpTransport.h"
#include "platform/signing/BundleSigner.h"
#include "support/TreeSnapshot.h"

namespace fs = std::filesystem;

namespace {

const std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<plist version=\"1.0\">\n<dict>\n"
                          "<key>CFBundleIdentifier</key><string>org.dremmerick.tolvo.mac</string>\n"
                          "<key>CFBundleShortVersionString</key><string>%1</string>\n"
                          "</dict>\n</plist>\n";

} // namespace

UpdaterFixture::UpdaterFixture()
    : server(TestCertificates::forThisRun())
    , trusted{{{std::string(team), {makerKey().publicKey()}}}, {notaryKey().publicKey()}, {}}
{
    fs::create_directories(folder);
    fs::create_directories(staging);
}

const crypto::Ed25519PrivateKey &UpdaterFixture::makerKey()
{
    static const auto key = crypto::Ed25519PrivateKey::generate();
    return key;
}

const crypto::Ed25519PrivateKey &UpdaterFixture::notaryKey()
{
    static const auto key = crypto::Ed25519PrivateKey::generate();
    return key;
}

const crypto::Ed25519PrivateKey &UpdaterFixture::strangerKey()
{
    static const auto key = crypto::Ed25519PrivateKey::generate();
    return key;
}

std::optional<std::string> UpdaterFixture::signTool(const std::vector<std::string> &arguments)
{
    QStringList list;
    for (const std::string &argument : arguments) {
        list.push_back(QString::fromStdString(argument));
    }
    QProcess tool;
    tool.start(QStringLiteral(PENDROWEL_SIGN_TOOL), list);
    if (!tool.waitForFinished(20'000) || tool.exitStatus() != QProcess::NormalExit
        || tool.exitCode() != 0) {
        return std::nullopt;
    }
    return tool.readAllStandardOutput().toStdString();
}

void UpdaterFixture::makeBundle(const Path &bundle, const std::string &version)
{
    fs::create_directories(bundle / "Contents/MacOS");
    fs::create_directories(bundle / "Contents/lib");
    writeFile(bundle / "Contents/Info.plist",
              QString::fromStdString(plist).arg(QString::fromStdString(version)).toStdString());
    writeFile(bundle / "Contents/MacOS/pendrowel-display", "#!/bin/sh\necho " + version + "\n");
    fs::permissions(bundle / "Contents/MacOS/pendrowel-display", fs::perms(0755));
    writeFile(bundle / "Contents/lib/libpendrowel.so.1.0", "library " + version);
    fs::create_symlink("libpendrowel.so.1.0", bundle / "Contents/lib/libpendrowel.so.1");
}

void UpdaterFixture::signAndNotarize(const Path &bundle)
{
    signWith(bundle, makerKey(), team);
    ASSERT_TRUE(signing::notarizeBundle(bundle, notaryKey()));
}

void UpdaterFixture::signWith(const Path &bundle,
                              const crypto::Ed25519PrivateKey &key,
                              std::string_view signingTeam,
                              std::string_view identifier)
{
    ASSERT_TRUE(signing::signBundle(bundle, identifier, signingTeam, key));
}

Updater::Release UpdaterFixture::serve(const std::vector<archives::PackEntry> &entries,
                                       const Updater::Version &announced)
{
    const Path archive = root / ("release-" + announced.description() + ".zip");
    fs::remove(archive);
    EXPECT_TRUE(archives::packZip(entries, archive));
    return serveArchive(archive, announced);
}

Updater::Release UpdaterFixture::serve(const Path &staged, const Updater::Version &announced)
{
    return serve(archives::treeEntries(staged), announced);
}

Updater::Release UpdaterFixture::serveArchive(const Path &archive,
                                              const Updater::Version &announced)
{
    const std::string path = "/mac/download/Pendrowel-Display-" + announced.description() + ".zip";
    const std::string body = readFile(archive);
    server.answer(path, {.status = 200, .body = body});
    return {announced,
            "https://" + std::string(serviceHost) + path,
            *fileSha256(archive),
            static_cast<std::int64_t>(body.size()),
            "",
            std::nullopt};
}

void UpdaterFixture::writeFile(const Path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string UpdaterFixture::readFile(const Path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> UpdaterFixture::snapshot(const Path &tree)
{
    return treeSnapshot(tree);
}

std::vector<std::string> UpdaterFixture::leftovers() const
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) {
        if (entry.path() != bundle) {
            names.push_back(entry.path().filename().native());
        }
    }
    return names;
}

Updater::Context UpdaterFixture::context()
{
    const quint16 port = server.port();
    return Updater::Context{
        [port] {
            return std::make_unique<QtHttpTransport>(
                QList{TestCertificates::forThisRun().ca},
                QtHttpTransport::LoopbackRoute{std::string(serviceHost), port});
        },
        files,
        "https://" + std::string(serviceHost),
        std::string(team),
        trusted,
    };
}

std::optional<Updater::Failure::Case> UpdaterFixture::install(const Updater::Release &release)
{
    const Updater::Context installing = context();
    try {
        runTask(Updater::install(release, bundle, Updater::Version{{1, 0, 0}}, installing));
    } catch (const Updater::Failure &failure) {
        return failure.which();
    }
    return std::nullopt;
}
