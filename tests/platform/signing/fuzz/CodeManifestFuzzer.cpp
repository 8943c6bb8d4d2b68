// libFuzzer target for the signature manifest of a bundle, the first thing read of an update
// after its digest: any text must be refused or read into entries that survive writing and
// reading again. Built only by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/signing/CodeManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto manifest = signing::readCodeManifest(text);
    if (manifest && signing::readCodeManifest(signing::writeCodeManifest(*manifest)) != manifest) {
        std::abort();
    }
    return 0;
}
