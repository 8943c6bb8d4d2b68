#pragma once

#include <filesystem>
#include <string_view>

#include "platform/crypto/Ed25519.h"

namespace signing {

// Writes the bundle's manifest (every item but the signature folder) naming `identifier` and
// `team`, and the maker's signature over it; any earlier signature folder is replaced. False
// when the tree cannot be read or the files cannot be written.
bool signBundle(const std::filesystem::path &bundle,
                std::string_view identifier,
                std::string_view team,
                const crypto::Ed25519PrivateKey &makerKey);

// Adds the notary's signature over the manifest that signBundle wrote.
bool notarizeBundle(const std::filesystem::path &bundle,
                    const crypto::Ed25519PrivateKey &notaryKey);

} // namespace signing
