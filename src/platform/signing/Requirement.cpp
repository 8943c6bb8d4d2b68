/*
 * Writes and parses a requirement in one fixed wording, in which the identifier, the team and the
 * notarized ending vary. Parsing eats the text from the front, literal and quoted value in turn,
 * and each step relies on the one before having left the view at the right place. A difference in
 * spacing or case is enough to refuse the text.
 */
#include "Requirement.h"

namespace signing {

namespace {

constexpr std::string_view identifierClause = "identifier \"";
// Starts with the quote that closes the identifier, which is why takeQuoted leaves that quote in
// the text.
constexpr std::string_view makerClauses =
    "\" and anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] exists and "
    "certificate leaf[field.1.2.840.113635.100.6.1.13] exists and certificate leaf[subject.OU] = "
    "\"";
constexpr std::string_view notarizedClause = " and notarized";

// A quoted value ends at the next double quote; it holds none itself.
std::optional<std::string_view> takeQuoted(std::string_view &text)
{
    const std::size_t end = text.find('"');
    if (end == std::string_view::npos || end == 0) {
        return std::nullopt;
    }
    const std::string_view value = text.substr(0, end);
    text.remove_prefix(end);
    return value;
}

bool takeLiteral(std::string_view &text, std::string_view literal)
{
    if (!text.starts_with(literal)) {
        return false;
    }
    text.remove_prefix(literal.size());
    return true;
}

} // namespace

// The values go in unescaped; compileRequirement reads back only those that are not empty and hold
// no double quote.
std::string requirementText(std::string_view identifier, std::string_view team, bool notarized)
{
    return std::string(identifierClause) + std::string(identifier) + std::string(makerClauses)
        + std::string(team) + "\"" + (notarized ? std::string(notarizedClause) : std::string());
}

std::optional<Requirement> compileRequirement(std::string_view text)
{
    if (!takeLiteral(text, identifierClause)) {
        return std::nullopt;
    }
    const auto identifier = takeQuoted(text);
    if (!identifier || !takeLiteral(text, makerClauses)) {
        return std::nullopt;
    }
    const auto team = takeQuoted(text);
    if (!team || !takeLiteral(text, "\"")) {
        return std::nullopt;
    }
    // The ending is optional, but any other remainder, even one space, stays in the text and is
    // refused next.
    const bool notarized = takeLiteral(text, notarizedClause);
    if (!text.empty()) {
        return std::nullopt;
    }
    // The values are views into the caller's text, so the result takes copies.
    return Requirement{std::string(*identifier), std::string(*team), notarized};
}

} // namespace signing
