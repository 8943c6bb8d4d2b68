/*
 * Tallies the candidate lines of a session description by type and writes the tally as one short
 * text, empty when no line counts.
 */
#include "SdpCandidates.h"

#include <map>
#include <optional>

#include "core/Lines.h"

namespace {

// The piece after the first "typ" of a candidate line, split at spaces.
std::optional<std::string> candidateType(std::string_view line)
{
    bool typeFollows = false;
    for (const std::string &piece : splitOn(line, " ")) {
        // Doubled spaces give empty pieces; skipping them keeps "typ" joined to the value after
        // it.
        if (piece.empty()) {
            continue;
        }
        if (typeFollows) {
            return piece;
        }
        typeFollows = piece == "typ";
    }
    return std::nullopt;
}

} // namespace

namespace sdpCandidates {

std::string typeCounts(std::string_view sdp)
{
    std::map<std::string, int> counts; // ordered by type
    for (const std::string &line : splitLines(sdp)) {
        if (!line.starts_with("a=candidate:")) {
            continue;
        }
        // A line without a type, or one that ends at "typ", is left out of the tally.
        if (std::optional<std::string> type = candidateType(line)) {
            ++counts[*type];
        }
    }
    std::string census;
    for (const auto &[type, count] : counts) {
        census += (census.empty() ? "" : ", ") + type + " x" + std::to_string(count);
    }
    return census;
}

} // namespace sdpCandidates
