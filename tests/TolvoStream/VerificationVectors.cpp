/*
 * Reads the vectors file named by a build-time macro into typed cases, once for the whole run, and
 * hands all callers the same constant object.
 */
#include "VerificationVectors.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/Base64.h"

namespace {

VerificationVectors load()
{
    std::ifstream file(PENDROWEL_VERIFICATION_VECTORS);
    std::stringstream contents;
    contents << file.rdbuf();
    const std::optional<Json> json = parseJson(contents.str());
    // A file that did not open leaves its stream failed, so this one test covers both that and
    // text that is no JSON.
    if (!file || !json) {
        throw std::runtime_error("cannot read " PENDROWEL_VERIFICATION_VECTORS);
    }
    VerificationVectors vectors{json->at("labels"), {}};
    for (const Json &entry : json->at("cases")) {
        const auto text = [&](const char *key) {
            return requireField<std::string>(entry, key);
        };
        // The values follow the field order of VerificationCase; value() throws if a secret is not
        // valid Base64.
        vectors.cases.push_back({text("name"),
                                 base64Decode(text("secret")).value(),
                                 text("secret"),
                                 text("offer"),
                                 text("answer"),
                                 text("rendezvousID"),
                                 text("macTag"),
                                 text("carTag"),
                                 text("checkNumber")});
    }
    return vectors;
}

} // namespace

const VerificationVectors &verificationVectors()
{
    // If load() throws, nothing is kept and the next call tries again.
    static const VerificationVectors loaded = load();
    return loaded;
}
