#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TolvoStream/updater/Updater.h"
#include "platform/archive/ZipPacker.h"
#include "platform/crypto/Ed25519.h"
#include "support/LoopbackHttpsServer.h"
#include "support/ScriptedFileOperations.h"

// Bundles, keys and archives made for this run as pendrowel-sign makes them (its own functions,
// in-process), a loopback service that serves them on the service host, and a context that
// trusts this run's keys.
class UpdaterFixture : public testing::Test
{
public:
    // Also used by the tables of cases, outside any fixture.
    using Path = std::filesystem::path;

    static constexpr std::string_view team = "P7D3RW4L9N";
    static constexpr std::string_view serviceHost = "pendrowel.example";

    // Keys made once per run; never committed.
    static const crypto::Ed25519PrivateKey &makerKey();
    static const crypto::Ed25519PrivateKey &notaryKey();
    static const crypto::Ed25519PrivateKey &strangerKey(); // trusted by no one

    // Runs pendrowel-sign; its standard output, or none when it failed.
    static std::optional<std::string> signTool(const std::vector<std::string> &arguments);

    // An unsigned bundle: Info.plist of `version`, an executable, a library and a link to it.
    static void makeBundle(const Path &bundle, const std::string &version);
    // Signs with the maker key for this team and the updater's identifier, and notarizes.
    static void signAndNotarize(const Path &bundle);
    static void signWith(const Path &bundle,
                         const crypto::Ed25519PrivateKey &key,
                         std::string_view signingTeam,
                         std::string_view identifier = Updater::bundleID);

    static void writeFile(const Path &path, const std::string &text);
    static std::string readFile(const Path &path);

protected:
    // Serves `entries` as a zip archive at the path of `announced`; the release that announces it.
    Updater::Release serve(const std::vector<archives::PackEntry> &entries,
                           const Updater::Version &announced);
    // Serves the tree at `staged` zipped as pendrowel-sign zips it.
    Updater::Release serve(const Path &staged, const Updater::Version &announced);
    // Serves the archive at `archive`.
    Updater::Release serveArchive(const Path &archive, const Updater::Version &announced);

    // Every item of a tree with its kind, mode and content or target, to compare trees exactly.
    static std::map<std::string, std::string> snapshot(const Path &tree);
    // The names in `folder` besides the bundle.
    std::vector<std::string> leftovers() const;

    Updater::Context context();
    // Runs an install of `release` over `bundle` at version 1.0.0; the failure, if any.
    std::optional<Updater::Failure::Case> install(const Updater::Release &release);

    QTemporaryDir temporary;
    Path root = temporary.path().toStdString();
    Path folder = root / "Applications";
    Path bundle = folder / "Pendrowel Display.app";
    Path staging = root / "staging";
    ScriptedFileOperations files;
    LoopbackHttpsServer server;
    signing::TrustedKeys trusted;

    UpdaterFixture();
};
