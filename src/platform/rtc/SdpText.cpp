/*
 * Reads and edits SDP as lines of text, without building a model of the description. The functions
 * are independent and keep no state: one finds the certificate fingerprint, one rewrites track
 * names in a single pass over the lines, and one checks the shape of a candidate.
 */
#include "SdpText.h"

#include <algorithm>
#include <cctype>

#include "core/Lines.h"
#include "core/Text.h"

namespace rtc {

std::optional<std::string> sha256Fingerprint(std::string_view sdp)
{
    constexpr std::string_view prefix = "a=fingerprint:sha-256 ";
    for (const std::string &line : splitLines(sdp)) {
        if (asciiLower(line.substr(0, prefix.size())) == prefix) {
            return asciiUpper(trimSpaces(std::string_view(line).substr(prefix.size())));
        }
    }
    return std::nullopt;
}

} // namespace rtc

namespace rtc {

std::string nameTracks(std::string_view sdp, const std::vector<TrackName> &names)
{
    constexpr std::string_view separator = "\r\n";
    std::vector<std::string> lines;
    std::optional<std::size_t> section; // index into names of the media section being read
    std::size_t mediaSections = 0;
    std::size_t insertAt = 0; // where the section's a=msid line goes
    // The a=msid line is added when its section ends, since its place is settled only once a=mid
    // has had its chance to appear. This runs at each m= line, and once after the loop for the
    // last section.
    const auto finishSection = [&] {
        if (section) {
            const TrackName &name = names[*section];
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                         "a=msid:" + name.streamId + " " + name.trackId);
        }
        section.reset();
    };
    for (std::string &line : splitOn(sdp, separator)) {
        if (line.starts_with("m=")) {
            finishSection();
            const bool media = line.starts_with("m=audio") || line.starts_with("m=video");
            // Other sections, such as m=application, use up no name: with names A and B, the order
            // application, video, audio gives A to video and B to audio. Media sections beyond the
            // names stay as they are.
            if (media && mediaSections < names.size()) {
                section = mediaSections;
            }
            mediaSections += media ? 1 : 0;
            lines.push_back(std::move(line));
            insertAt = lines.size();
            continue;
        }
        if (section) {
            const TrackName &name = names[*section];
            if (line.starts_with("a=msid:")) {
                continue; // replaced by ours
            }
            if (line.starts_with("a=ssrc:")) {
                if (const auto msid = line.find(" msid:"); msid != std::string::npos) {
                    line = line.substr(0, msid) + " msid:" + name.streamId + " " + name.trackId;
                }
            }
            if (line.starts_with("a=mid:")) {
                // The mid line is not pushed yet, hence the 1: with 7 lines so far it lands at
                // index 7, and a=msid goes to 8.
                insertAt = lines.size() + 1;
            }
        }
        lines.push_back(std::move(line));
    }
    finishSection();
    return joinWith(lines, separator);
}

bool looksLikeIceCandidate(const std::string &candidate)
{
    std::vector<std::string> fields;
    for (std::string &field : splitOn(candidate, " ")) {
        if (!field.empty()) {
            fields.push_back(std::move(field));
        }
    }
    const auto isNumber = [](const std::string &text) {
        return !text.empty()
            && std::ranges::all_of(text, [](unsigned char c) { return std::isdigit(c); });
    };
    // Counted from 0, field 3 is the priority and field 5 the port; they must be digits, but their
    // range is not checked.
    return fields.size() >= 8 && fields[0].starts_with("candidate:") && isNumber(fields[3])
        && isNumber(fields[5]) && fields[6] == "typ";
}

} // namespace rtc
