// The sealed hand-over: the phone seals, the Mac opens, both show the same check number.
#include <cstdint>
#include <cstdio>

#include "HandOverBox.h"
#include "HandOverPayload.h"
#include "MacLink.h"
#include "MacLinkChannel.h"
#include "platform/crypto/Hash.h"

namespace MacLink {

namespace {

constexpr std::uint32_t checkNumberRange = 1'000'000;

} // namespace

Sealed seal(const Secrets &screens,
            const Names &names,
            const Request &request,
            SystemTime sentAt,
            const crypto::X25519PrivateKey &ephemeral)
{
    // The JSON text is a temporary that lives until this return statement ends, so its bytes stay
    // valid while sealBytes() runs.
    return detail::sealBytes(asBytes(detail::writePayload(screens, names, sentAt)),
                             request,
                             ephemeral);
}

Opened open(std::string_view eph,
            std::string_view sealed,
            std::string_view id,
            const crypto::X25519PrivateKey &privateKey)
{
    const detail::OpenedBytes opened = detail::openBytes(eph, sealed, id, privateKey);
    // The box is opened first, since the payload, the check number and the channel key all depend
    // on what it yields. Anything thrown here leaves the caller without a partial result.
    detail::Handed handed = detail::readPayload(toText(opened.plaintext));
    return {
        .screens = std::move(handed.screens),
        .checkNumber = checkNumber(opened.key),
        .channel = Channel::key(opened.key),
        .names = std::move(handed.names),
    };
}

std::string checkNumber(ByteView handOverKey)
{
    // The label goes before the key, so the digest differs from a plain hash of the key.
    Bytes input = toBytes(labels::linkCheck);
    input.insert(input.end(), handOverKey.begin(), handOverKey.end());
    const Bytes digest = crypto::sha256(input);
    // The first four bytes are read big-endian, whatever the byte order of the machine. Bytes 00
    // 0F 42 41 give 1,000,001, whose remainder is 1; padded to "000001", it is shown as "000 001".
    const std::uint32_t leading = (std::uint32_t{digest[0]} << 24)
        | (std::uint32_t{digest[1]} << 16) | (std::uint32_t{digest[2]} << 8)
        | std::uint32_t{digest[3]};
    char digits[8] = {};
    std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(leading % checkNumberRange));
    return std::string(digits, 3) + " " + std::string(digits + 3, 3);
}

} // namespace MacLink
