/*
 * Feeds a file to the hasher through one reused buffer, so that memory use does not grow with the
 * file.
 */
#include "FileDigest.h"

#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "core/Hex.h"
#include "platform/crypto/Sha256Hasher.h"

std::optional<std::string> fileSha256(const std::filesystem::path &path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return std::nullopt;
    }
    // Nothing was written, so a close error changes nothing that was read.
    const std::unique_ptr<const int, void (*)(const int *)> closer(&descriptor, [](const int *fd) {
        ::close(*fd);
    });
    crypto::Sha256Hasher hasher;
    std::vector<std::uint8_t> block(fileDigestReadBytes);
    while (true) {
        const ssize_t count = ::read(descriptor, block.data(), block.size());
        // A signal came before any data did: this is not the end, so read again.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        // A read may fill only part of the block: a file of 1 MiB and 5 bytes gives 1048576, then
        // 5, then 0.
        hasher.update(ByteView(block.data(), static_cast<std::size_t>(count)));
    }
    return toHex(hasher.finish());
}
