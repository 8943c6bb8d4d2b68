// libFuzzer target for the update manifest the service publishes: any body must be refused or
// give a release that keeps the manifest's bounds. Built only by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "TolvoStream/updater/UpdaterRelease.h"
#include "core/Text.h"

namespace {

void require(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto release = Updater::parse(text, "pendrowel.example");
    if (release) {
        require(size <= Updater::manifestMaxBytes);
        require(release->url
                == "https://pendrowel.example/mac/download/Pendrowel-Display-"
                    + release->version.description() + ".zip");
        require(release->sha256.size() == 64);
        require(release->size > 0 && release->size <= Updater::archiveMaxBytes);
        require(graphemeCount(release->notes) <= Updater::notesMaxCharacters);
        require(release->notes.find('\n') == std::string::npos);
    }
    return 0;
}
