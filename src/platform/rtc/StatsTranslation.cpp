/*
 * Turns raw webrtcbin statistics into entries with W3C names. Two passes first collect what
 * entries say about each other: the media kind by SSRC, the candidate types, the selected pairs
 * and the video round trip. A last pass then writes one entry for each raw one, in the same order,
 * and adds members drawn from those tables and from the sender's own figures.
 */
#include "StatsTranslation.h"

#include <map>
#include <set>

#include "core/Text.h"

namespace rtc {

namespace {

// "selected-candidate-pair-id" → "selectedCandidatePairId".
std::string camelCase(const std::string &dashed)
{
    std::string result;
    bool upper = false;
    for (const char c : dashed) {
        if (c == '-') {
            // A dash is dropped and only marks the next character, so a doubled or trailing one
            // leaves no trace.
            upper = true;
            continue;
        }
        result += upper ? asciiUpper(c) : c;
        upper = false;
    }
    return result;
}

std::string text(const Json &fields, const char *name)
{
    const auto found = fields.find(name);
    return found != fields.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<std::uint64_t> ssrcOf(const Json &fields)
{
    // Only a number stored as unsigned counts; a signed one reads as no SSRC, and the entry then
    // loses its link to a codec.
    const auto found = fields.find("ssrc");
    return found != fields.end() && found->is_number_unsigned()
        ? std::optional(found->get<std::uint64_t>())
        : std::nullopt;
}

// Webrtcbin swaps the two candidate types; the ids say which side an entry is.
std::string candidateType(const RawStatsEntry &entry)
{
    if (entry.id.starts_with("ice-candidate-local")) {
        return "local-candidate";
    }
    if (entry.id.starts_with("ice-candidate-remote")) {
        return "remote-candidate";
    }
    return entry.type;
}

} // namespace

StatsReport translateStats(const std::vector<RawStatsEntry> &raw, const VideoSenderFigures &video)
{
    // What the other entries tell about each one.
    std::map<std::uint64_t, std::string> kindBySsrc;
    std::map<std::string, std::string> candidateTypeById;
    std::set<std::string> selectedPairs;
    std::optional<double> roundTripSeconds;
    for (const RawStatsEntry &entry : raw) {
        if (entry.type == "codec") {
            const std::string mime = text(entry.fields, "mime-type");
            if (const auto ssrc = ssrcOf(entry.fields);
                ssrc && mime.find('/') != std::string::npos) {
                // "video/VP8" gives "video"; without a slash no kind is recorded.
                kindBySsrc[*ssrc] = mime.substr(0, mime.find('/'));
            }
        } else if (entry.type == "local-candidate" || entry.type == "remote-candidate") {
            // The table is keyed by id, so it does not matter here which of the two types the
            // entry claims.
            candidateTypeById[entry.id] = text(entry.fields, "candidate-type");
        } else if (entry.type == "transport") {
            if (const std::string pair = text(entry.fields, "selected-candidate-pair-id");
                !pair.empty()) {
                selectedPairs.insert(pair);
            }
        }
    }
    // This needs a pass of its own, because a remote-inbound-rtp entry may come before the codec
    // entry that tells its kind. With several video reports the last positive round trip stays.
    for (const RawStatsEntry &entry : raw) {
        const auto ssrc = ssrcOf(entry.fields);
        const auto trip = entry.fields.find("round-trip-time");
        // A receiver report sent before any of our sender reports reached the car carries a
        // round trip of 0: no measurement yet.
        if (entry.type == "remote-inbound-rtp" && ssrc && kindBySsrc[*ssrc] == "video"
            && trip != entry.fields.end() && trip->is_number() && trip->get<double>() > 0) {
            roundTripSeconds = trip->get<double>();
        }
    }

    StatsReport report;
    for (const RawStatsEntry &entry : raw) {
        StatsEntry translated{entry.id, candidateType(entry), 0, Json::object()};
        // A numeric timestamp moves to its own field in the unit it came in, and the entry already
        // holds its type and id. Nested objects are left out.
        for (const auto &[name, value] : entry.fields.items()) {
            if (name == "timestamp" && value.is_number()) {
                translated.timestampMs = value.get<double>();
            } else if (name != "type" && name != "id" && !value.is_object()) {
                translated.members[camelCase(name)] = value;
            }
        }
        Json &members = translated.members;
        if (entry.type == "outbound-rtp") {
            if (const auto ssrc = ssrcOf(entry.fields); ssrc && kindBySsrc.contains(*ssrc)) {
                members["kind"] = kindBySsrc[*ssrc];
            }
            if (members.value("kind", "") == "video") {
                // Set after the copy, so these figures replace members of the same name that the
                // raw entry brought.
                members["framesEncoded"] = video.framesEncoded;
                members["frameWidth"] = video.frameSize.width;
                members["frameHeight"] = video.frameSize.height;
                members["encoderImplementation"] = video.encoder;
                // Without bandwidth estimation nothing but the set bitrate limits the encoder.
                members["qualityLimitationReason"] = "none";
            }
        } else if (entry.type == "candidate-pair") {
            // A pair counts as succeeded only when a transport entry names it as selected; the
            // others are reported as in progress.
            const bool selected = selectedPairs.contains(entry.id);
            members["state"] = selected ? "succeeded" : "in-progress";
            members["nominated"] = selected;
            if (selected && roundTripSeconds) {
                members["currentRoundTripTime"] = *roundTripSeconds;
            }
            // A peer-reflexive remote candidate exists only because the car's check reached us
            // from it; that is all the report can say about the checks received.
            const auto remote = candidateTypeById.find(text(entry.fields, "remote-candidate-id"));
            // 1 means at least one check, not a count; an unknown remote candidate gives 0.
            members["requestsReceived"] =
                remote != candidateTypeById.end() && remote->second == "prflx" ? 1 : 0;
        }
        report.push_back(std::move(translated));
    }
    return report;
}

} // namespace rtc
