#pragma once

#include <string>
#include <string_view>

#include "core/Failure.h"

namespace Updater {

// Why a look-up or an install ended, with the sentence shown to the owner (`description()`).
class Failure : public ::Failure
{
public:
    enum Case {
        noRelease,
        download,
        damaged,
        notOurs,
        notNewer,
        cannotReplace,
        unpack,
    };

    // `host` is the bare host of the service origin, which two of the sentences name.
    Failure(Case which, std::string_view host);

    Case which() const noexcept { return m_case; }

    bool operator==(const Failure &other) const noexcept { return m_case == other.m_case; }

private:
    Case m_case;
};

// The sentence shown to the owner.
std::string words(Failure::Case which, std::string_view host);

// The case's name, for the log: "noRelease".
const char *caseName(Failure::Case which);

} // namespace Updater
