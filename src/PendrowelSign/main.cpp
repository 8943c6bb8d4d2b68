// pendrowel-sign: makes the keys, signatures and archive of a release.
//   pendrowel-sign keygen <key file>                      a new key; prints its public half
//   pendrowel-sign sign <bundle> <maker key file> <identifier> <team>
//   pendrowel-sign notarize <bundle> <notary key file>
//   pendrowel-sign zip <bundle> <archive>                  prints the archive's size and SHA-256
// Key files hold the 32-byte seed as hexadecimal and are readable by their owner only.

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Hex.h"
#include "platform/archive/ZipPacker.h"
#include "platform/crypto/Ed25519.h"
#include "platform/files/FileDigest.h"
#include "platform/signing/BundleSigner.h"

namespace {

int usage()
{
    std::cerr << "usage: pendrowel-sign keygen <key file>\n"
                 "       pendrowel-sign sign <bundle> <maker key file> <identifier> <team>\n"
                 "       pendrowel-sign notarize <bundle> <notary key file>\n"
                 "       pendrowel-sign zip <bundle> <archive>\n";
    return 2;
}

int fail(const std::string &message)
{
    std::cerr << "pendrowel-sign: " << message << "\n";
    return 1;
}

// A new file only its owner may read; an existing one is never overwritten.
bool writeSecretFile(const std::string &path, const std::string &text)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return false;
    }
    const bool written =
        ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(descriptor) == 0 && written;
}

std::optional<crypto::Ed25519PrivateKey> readKey(const std::string &path)
{
    std::ifstream in(path);
    std::string text;
    in >> text;
    const auto seed = parseHex(text);
    if (!seed || seed->size() != crypto::ed25519SeedSize) {
        return std::nullopt;
    }
    return crypto::Ed25519PrivateKey::fromSeed(*seed);
}

int keygen(const std::string &path)
{
    const auto key = crypto::Ed25519PrivateKey::generate();
    if (!writeSecretFile(path, toHex(key.seed()) + "\n")) {
        return fail("cannot make the key file " + path + " (it must not exist yet)");
    }
    std::cout << toHex(key.publicKey()) << "\n";
    return 0;
}

int sign(const std::string &bundle,
         const std::string &keyPath,
         const std::string &identifier,
         const std::string &team)
{
    const auto key = readKey(keyPath);
    if (!key) {
        return fail("no key in " + keyPath);
    }
    return signing::signBundle(bundle, identifier, team, *key) ? 0 : fail("cannot sign " + bundle);
}

int notarize(const std::string &bundle, const std::string &keyPath)
{
    const auto key = readKey(keyPath);
    if (!key) {
        return fail("no key in " + keyPath);
    }
    return signing::notarizeBundle(bundle, *key) ? 0 : fail("cannot notarize " + bundle);
}

int zip(const std::string &bundle, const std::string &archivePath)
{
    const auto entries = archives::treeEntries(bundle);
    if (entries.empty() || !archives::packZip(entries, archivePath)) {
        return fail("cannot write " + archivePath);
    }

    struct stat status
    {};

    const auto digest = fileSha256(archivePath);
    if (::stat(archivePath.c_str(), &status) != 0 || !digest) {
        return fail("cannot read " + archivePath);
    }
    std::cout << "size " << status.st_size << "\nsha256 " << *digest << "\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "keygen") {
        return keygen(args[1]);
    }
    if (args.size() == 5 && args[0] == "sign") {
        return sign(args[1], args[2], args[3], args[4]);
    }
    if (args.size() == 3 && args[0] == "notarize") {
        return notarize(args[1], args[2]);
    }
    if (args.size() == 3 && args[0] == "zip") {
        return zip(args[1], args[2]);
    }
    return usage();
}
