/*
 * Decides whether a bundle satisfies a requirement, going from the signatures to the content.
 * checkSignature reads the manifest once, verifies the maker's and, if demanded, the notary's
 * signature over those bytes, then parses the same bytes and compares them with a fresh scan of
 * the tree. The flags decide whether revoked keys are refused and how closely the tree must match.
 * The first failure ends the check with false.
 */
#include "SignatureCheck.h"

#include <fstream>
#include <iterator>
#include <optional>

#include <sys/stat.h>

#include "SigningLog.h"
#include "core/Hex.h"
#include "platform/crypto/Ed25519.h"
#include "platform/signing/CodeManifest.h"

namespace signing {

namespace fs = std::filesystem;

namespace {

// A regular file of at most `maxBytes`, never through a symlink.
std::optional<std::string> readSmallFile(const fs::path &path, std::size_t maxBytes)
{
    struct stat status
    {};

    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)
        || static_cast<std::uint64_t>(status.st_size) > maxBytes) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text;
    text.reserve(static_cast<std::size_t>(status.st_size));
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set and stops here, rather than pass as an
    // empty text.
    if (!in.good() && !in.eof()) {
        return std::nullopt;
    }
    // Tested again on what was read, since the file may have grown after lstat.
    if (text.size() > maxBytes) {
        return std::nullopt;
    }
    return text;
}

std::optional<Bytes> readSignature(const fs::path &path)
{
    const auto text = readSmallFile(path, 2 * crypto::ed25519SignatureSize);
    // Two digits stand for each byte, so a 64-byte signature is exactly 128 characters; a trailing
    // newline is already too much.
    if (!text || text->size() != 2 * crypto::ed25519SignatureSize) {
        return std::nullopt;
    }
    return parseHex(*text);
}

// Without the revocation flag the list is not consulted. With it, a listed key counts neither as a
// maker's nor as a notary's.
bool isRevoked(const Bytes &key, const TrustedKeys &keys, std::uint32_t flags)
{
    return (flags & checkFlags::revocation) != 0
        && std::find(keys.revoked.begin(), keys.revoked.end(), key) != keys.revoked.end();
}

// True when one of `candidates`, not revoked, signed `message` with the signature in `file`.
bool signedByOneOf(const std::vector<Bytes> &candidates,
                   const fs::path &file,
                   const std::string &message,
                   const TrustedKeys &keys,
                   std::uint32_t flags)
{
    const std::optional<Bytes> signature = readSignature(file);
    if (!signature) {
        return false;
    }
    // One match is enough, so a team can have several keys at once; an empty list gives false.
    return std::any_of(candidates.begin(), candidates.end(), [&](const Bytes &key) {
        return !isRevoked(key, keys, flags)
            && crypto::ed25519Verify(key, asBytes(message), *signature);
    });
}

// A link's target stays inside the bundle: relative, and any ".." parts only at its start and
// no more of them than the link's own depth. Later parts may pass through other links, which
// are held to the same rule.
bool staysInside(const ManifestEntry &link)
{
    const fs::path target(link.target);
    if (target.is_absolute()) {
        return false;
    }
    const fs::path path(link.path);
    // For the link "Contents/Frameworks/A" the depth is 3 - 1 = 2: the target "../../x" brings it
    // to 0 and passes, "../../../x" brings it to -1 and fails.
    auto depth = static_cast<long>(std::distance(path.begin(), path.end())) - 1; // its folders
    bool climbing = true;
    for (const fs::path &part : target) {
        if (part == "..") {
            // A ".." after a named part is refused even where the text seems to stay inside, as in
            // "a/../b": if "a" is itself a link, ".." leads to the parent of wherever that link
            // points.
            if (!climbing || --depth < 0) {
                return false;
            }
        } else if (part != ".") {
            climbing = false;
        }
    }
    return true;
}

// The signature folder holds the manifest and its signatures, nothing else.
bool signatureFolderIsPlain(const fs::path &folder)
{
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().native();
        if (name != manifestName && name != makerSignatureName && name != notarySignatureName) {
            return false;
        }
    }
    return !error;
}

bool treeMatches(const fs::path &bundle, const CodeManifest &manifest, std::uint32_t flags)
{
    const auto scanned = scanBundle(bundle);
    if (!scanned) {
        return false;
    }
    const bool strict = (flags & checkFlags::strict) != 0;
    const bool everyItem = strict || (flags & checkFlags::nestedCode) != 0;
    if (strict && !signatureFolderIsPlain(bundle / signatureFolder)) {
        return false;
    }
    // The listed paths are distinct, so if the counts agree and each listed path is found below,
    // the tree holds nothing more. Without the strict or nestedCode flag, extra items are let
    // through.
    if (everyItem && scanned->size() != manifest.entries.size()) {
        return false;
    }
    // Both are ordered by path; every listed item must be there as listed.
    auto found = scanned->begin();
    for (const ManifestEntry &listed : manifest.entries) {
        // The search goes on from the last match, so the whole comparison is one pass: with "a",
        // "c" listed and "a", "b", "c" scanned, "b" is stepped over. A missing path runs to the
        // end and fails.
        found = std::find_if(found, scanned->end(), [&](const auto &item) {
            return item.path == listed.path;
        });
        // Digest and target can be compared for all kinds, since both lists leave them empty where
        // they do not apply.
        if (found == scanned->end() || found->kind != listed.kind || found->sha256 != listed.sha256
            || found->target != listed.target) {
            return false;
        }
        if (strict
            && (found->mode != listed.mode
                || (listed.kind == ManifestEntry::Kind::link && !staysInside(listed)))) {
            return false;
        }
    }
    return true;
}

} // namespace

bool checkSignature(const fs::path &bundle,
                    const Requirement &requirement,
                    const TrustedKeys &keys,
                    std::uint32_t flags)
{
    struct stat status
    {};

    // The bundle's own path must be a folder, not a link to one.
    if (::lstat(bundle.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return false;
    }
    const fs::path folder = bundle / signatureFolder;
    const auto text = readSmallFile(folder / manifestName, manifestMaxBytes);
    if (!text) {
        qCInfo(lcSigning) << "no readable manifest";
        return false;
    }
    // The keys are chosen by the requirement's team, because the manifest's own claim about its
    // team is not yet verified.
    const auto makers = keys.makers.find(requirement.team);
    if (makers == keys.makers.end()
        || !signedByOneOf(makers->second, folder / makerSignatureName, *text, keys, flags)) {
        qCInfo(lcSigning) << "not signed by a trusted maker key of the team";
        return false;
    }
    // The notary signs the same bytes as the maker. When the requirement does not ask for it, a
    // notary signature is not looked at.
    if (requirement.notarized
        && !signedByOneOf(keys.notaries, folder / notarySignatureName, *text, keys, flags)) {
        qCInfo(lcSigning) << "not notarized";
        return false;
    }
    const std::optional<CodeManifest> manifest = readCodeManifest(*text);
    // A valid signature alone is not enough: a team's key may sign many bundles, and the
    // identifier tells which one this is.
    if (!manifest || manifest->identifier != requirement.identifier
        || manifest->team != requirement.team) {
        qCInfo(lcSigning) << "the manifest is malformed or names another identifier or team";
        return false;
    }
    // Left to the end because it hashes every file outside the signature folder, by far the
    // longest step.
    if (!treeMatches(bundle, *manifest, flags)) {
        qCInfo(lcSigning) << "the bundle differs from its manifest";
        return false;
    }
    return true;
}

} // namespace signing
