#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace signing {

// What a signed bundle must prove: its identifier, the team whose maker key signed it, and
// whether the notary must have signed it too.
struct Requirement
{
    std::string identifier;
    std::string team;
    bool notarized = false;

    bool operator==(const Requirement &) const = default;
};

// The requirement text of a Developer ID application, with or without " and notarized":
//   identifier "<id>" and anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6]
//   exists and certificate leaf[field.1.2.840.113635.100.6.1.13] exists and certificate
//   leaf[subject.OU] = "<team>" [and notarized]
// The anchor and the two certificate markers stand for the maker key pinned for the team.
std::string requirementText(std::string_view identifier, std::string_view team, bool notarized);

// The requirement a text states; only the two forms above compile, anything else gives none.
std::optional<Requirement> compileRequirement(std::string_view text);

} // namespace signing
