// libFuzzer target for the link's readers of outside input: the scanned link text, the sealed
// hand-over and the sealed note. The first byte picks the reader; the rest is its input. Sealed
// inputs are also sealed here under fixed keys first, so that the fuzzer reaches the JSON
// readers behind the authentication. Built only by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "TolvoKit/HandOverBox.h"
#include "TolvoKit/MacLink.h"
#include "TolvoKit/MacLinkChannel.h"
#include "core/Base64.h"
#include "core/Json.h"
#include "core/Text.h"
#include "platform/crypto/AesGcm.h"
#include "platform/crypto/CryptoError.h"
#include "platform/crypto/X25519.h"

namespace {

constexpr std::string_view origin = "https://pendrowel.example";
constexpr std::string_view linkId = "q5pY-3_kT0bWz9xLm2Hc4A";

struct Keys
{
    crypto::X25519PrivateKey mac = crypto::X25519PrivateKey::fromRaw(Bytes(32, 0x4D));
    crypto::X25519PrivateKey phone = crypto::X25519PrivateKey::fromRaw(Bytes(32, 0x50));
    Bytes channel = Bytes(32, 0x43);
    MacLink::Request request{std::string(linkId), mac.publicKey(), std::nullopt};
};

const Keys &keys()
{
    static const Keys made;
    return made;
}

void require(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

// What is accepted is whole, and shows the same way again.
void readLinkText(std::string_view text)
{
    const auto request = MacLink::parse(text, MacLink::hosts(origin));
    if (!request) {
        return;
    }
    require(request->id.size() == 22 && request->macKey.size() == 32);
    require(!request->name
            || (!request->name->empty() && graphemeCount(*request->name) <= maxNameCharacters
                && request->name->size() <= maxNameBytes));
    const std::string shown = MacLink::link(origin, request->id, request->macKey, request->name);
    require(MacLink::parse(shown, MacLink::hosts(origin)) == request);
}

void checkOpened(const MacLink::Opened &opened)
{
    require(opened.screens.size() <= MacLink::maxOpenedEntries && opened.channel.size() == 32);
    for (const auto &[id, secret] : opened.screens) {
        require(secret.size() == 32 && graphemeCount(id) >= 1 && graphemeCount(id) <= 64);
    }
    for (const auto &[id, name] : opened.names) {
        require(opened.screens.contains(id) && MacLink::clean(name) == name);
    }
}

// Only the failures the readers promise may escape them; anything else aborts.
template<class Read>
void expectingFailures(Read read)
{
    try {
        read();
    } catch (const MacLink::Failure &) {
    } catch (const crypto::CryptoError &) {
    } catch (const JsonFieldError &) {
    } catch (const nlohmann::json::exception &) {}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char *>(data + 1), size - 1);
    switch (data[0] % 5) {
    case 0:
        readLinkText(input);
        break;
    case 1: { // eph and sealed as the service hands them over, split at the first line break
        const std::size_t split = input.find('\n');
        expectingFailures([&] {
            checkOpened(MacLink::open(input.substr(0, split),
                                      split == std::string_view::npos ? std::string_view()
                                                                      : input.substr(split + 1),
                                      linkId,
                                      keys().mac));
        });
        break;
    }
    case 2: // a sealed note as the service hands it over
        MacLink::Channel::open(input, keys().channel, SystemTime(), 90);
        break;
    case 3: // the plaintext of a hand-over
        expectingFailures([&] {
            const MacLink::Sealed sealed =
                MacLink::detail::sealBytes(asBytes(input), keys().request, keys().phone);
            checkOpened(MacLink::open(sealed.eph, sealed.sealed, linkId, keys().mac));
        });
        break;
    case 4: { // the plaintext of a note
        const std::string sealed =
            base64Encode(crypto::aesGcm::seal(keys().channel,
                                              asBytes(input),
                                              asBytes(MacLink::Channel::noteAad)));
        if (const auto note = MacLink::Channel::open(sealed, keys().channel, SystemTime(), 1e300)) {
            require(note->v == 1);
        }
        break;
    }
    }
    return 0;
}
