/*
 * Signs a bundle in two steps, each with its own key. signBundle scans the tree and stores the
 * manifest with the maker's signature over its exact bytes; notarizeBundle later signs those
 * stored bytes with the notary's key. The order matters, since signing again removes the whole
 * signature folder and any notary signature in it.
 */
#include "BundleSigner.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/Hex.h"
#include "platform/signing/CodeManifest.h"

namespace signing {

namespace fs = std::filesystem;

namespace {

bool writeFile(const fs::path &path, std::string_view text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so a write that fails only then, as on a full disk, still shows
    // in the state tested next.
    out.close();
    if (!out) {
        return false;
    }
    std::error_code error;
    // Set outright, so the umask of the signing process does not decide who can read the file.
    fs::permissions(path, fs::perms(0644), error);
    return !error;
}

std::optional<std::string> readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

bool signBundle(const fs::path &bundle,
                std::string_view identifier,
                std::string_view team,
                const crypto::Ed25519PrivateKey &makerKey)
{
    const fs::path folder = bundle / signatureFolder;
    std::error_code error;
    // A folder that does not exist is no error, so a first signing passes too.
    fs::remove_all(folder, error);
    auto entries = scanBundle(bundle);
    if (error || !entries) {
        return false;
    }
    const std::string manifest =
        writeCodeManifest({std::string(identifier), std::string(team), std::move(*entries)});
    fs::create_directories(folder, error);
    if (error) {
        return false;
    }
    fs::permissions(folder, fs::perms(0755), error);
    return !error && writeFile(folder / manifestName, manifest)
        && writeFile(folder / makerSignatureName, toHex(makerKey.sign(asBytes(manifest))));
}

bool notarizeBundle(const fs::path &bundle, const crypto::Ed25519PrivateKey &notaryKey)
{
    const fs::path folder = bundle / signatureFolder;
    const auto manifest = readFile(folder / manifestName);
    return manifest
        && writeFile(folder / notarySignatureName, toHex(notaryKey.sign(asBytes(*manifest))));
}

} // namespace signing
