/*
 * Reduces a WebRTC statistics report to the video totals, the chosen candidate pair and a census
 * of the pairs. readStats() walks the entries once, taking videos directly and gathering pairs,
 * candidates and the selected pair's id in a table. Entries refer to each other by id and may come
 * in any order, so the chosen pair and the census text are worked out only after the walk. Nothing
 * is kept between calls: byte and frame counts stay running totals, from which the caller takes
 * differences.
 */
#include "StatsReading.h"

#include <algorithm>
#include <map>

#include "SessionTexts.h"
#include "TolvoStream/start/PhoneHub.h"
#include "core/Numbers.h"
#include "core/Placeholders.h"

namespace {

constexpr std::string_view throughThePhone = "through your iPhone";

double number(const Json &members, std::string_view key)
{
    return readField<double>(members, key).valueOr(0);
}

std::string text(const Json &members, std::string_view key, std::string fallback = {})
{
    return readField<std::string>(members, key).valueOr(std::move(fallback));
}

// A flag the statistics may give as a Boolean or as a number.
bool truthy(const Json &members, std::string_view key)
{
    const auto found = members.find(key);
    if (found == members.end()) {
        return false;
    }
    if (found->is_boolean()) {
        return found->get<bool>();
    }
    // Any other type, such as text or null, counts as false.
    return found->is_number() && found->get<double>() != 0;
}

bool isPhoneGateway(const Json &members)
{
    // "ip" is looked at only when "address" is missing. Address and port must both match, so
    // another service at the same address is not taken for the phone.
    const auto address = members.contains("address") ? members.find("address") : members.find("ip");
    const auto port = members.find("port");
    return address != members.end() && address->is_string()
        && address->get<std::string>() == PhoneHub::gateway && port != members.end()
        && port->is_number() && port->get<double>() == PhoneHub::gatewayPort;
}

// What one walk gathers. `pairs` is sorted by id, so `pairOrder` keeps the report's own order for
// chosenPair(). The lookups are complete only after the whole report has been read.
struct Tables
{
    std::map<std::string, Json> pairs;
    std::vector<std::string> pairOrder;
    std::map<std::string, std::string> kinds; // candidate id → its type, "?" when unknown
    std::vector<std::string> phoneCandidates;
    std::optional<std::string> selectedPair;

    std::string kind(const Json &pair, std::string_view end) const
    {
        // The answer is "?" both when the pair names no candidate at this end and when the report
        // has no entry for the one it names.
        const auto id = readField<std::string>(pair, end).value;
        const auto found = id ? kinds.find(*id) : kinds.end();
        return found == kinds.end() ? "?" : found->second;
    }

    std::string kindsText(const Json &pair) const
    {
        return kind(pair, "localCandidateId") + " to " + kind(pair, "remoteCandidateId");
    }

    // Prefers the pair a transport names. When none is named, or the report lacks it, the first
    // nominated and succeeded pair in report order is taken. The pointer leads into `pairs` and
    // must not outlive the table.
    const Json *chosenPair() const
    {
        if (selectedPair) {
            if (const auto found = pairs.find(*selectedPair); found != pairs.end()) {
                return &found->second;
            }
        }
        for (const std::string &id : pairOrder) {
            const Json &pair = pairs.at(id);
            if (truthy(pair, "nominated") && text(pair, "state") == "succeeded") {
                return &pair;
            }
        }
        return nullptr;
    }
};

StatsReading::Video video(const Json &members)
{
    // The values fill the members of Video by position, so the two orders must change together.
    return {number(members, "bytesSent"),
            number(members, "framesEncoded"),
            saturatingCast<int>(number(members, "frameWidth")),
            saturatingCast<int>(number(members, "frameHeight")),
            text(members, "encoderImplementation"),
            text(members, "qualityLimitationReason")};
}

std::optional<std::string> pathsText(const Tables &tables)
{
    if (tables.pairs.empty()) {
        return std::nullopt;
    }
    std::map<std::string, int> counts; // in ascending text order
    long long requestsReceived = 0;
    for (const auto &[id, pair] : tables.pairs) {
        const std::string kinds = tables.kindsText(pair);
        // Two succeeded host pairs and one failed relay pair give "host to host succeeded x2, host
        // to relay failed x1".
        ++counts[kinds + " " + text(pair, "state", "?")];
        // The local type stands first in the text, so this leaves out pairs whose local end is a
        // relay: a check received there came through the relay server and does not show that the
        // car reaches this computer directly.
        if (!kinds.starts_with("relay")) {
            requestsReceived += saturatingCast<int>(number(pair, "requestsReceived"));
        }
    }
    std::string paths;
    for (const auto &[key, count] : counts) {
        paths += (paths.empty() ? "" : ", ") + key + " x" + std::to_string(count);
    }
    return fillIn(requestsReceived > 0 ? sessionTexts::censusReached
                                       : sessionTexts::censusNotReached,
                  {{"paths", paths}});
}

} // namespace

StatsReading readStats(const rtc::StatsReport &report)
{
    StatsReading reading;
    Tables tables;
    for (const rtc::StatsEntry &entry : report) {
        const Json &members = entry.members;
        if (entry.type == "outbound-rtp" && text(members, "kind") == "video") {
            reading.videos.push_back(video(members));
        } else if (entry.type == "candidate-pair") {
            // A repeated id replaces the stored pair but is not listed a second time; it keeps its
            // first place in the order.
            if (tables.pairs.insert_or_assign(entry.id, members).second) {
                tables.pairOrder.push_back(entry.id);
            }
        } else if (entry.type == "transport") {
            // A transport without a selected pair leaves an earlier one's choice in place; among
            // several that name one, the last wins.
            if (auto selected = readField<std::string>(members, "selectedCandidatePairId").value) {
                tables.selectedPair = std::move(selected);
            }
        } else if (entry.type == "local-candidate" || entry.type == "remote-candidate") {
            tables.kinds[entry.id] = text(members, "candidateType", "?");
            if (entry.type == "remote-candidate" && isPhoneGateway(members)) {
                tables.phoneCandidates.push_back(entry.id);
            }
        }
    }
    if (const Json *pair = tables.chosenPair()) {
        const std::string remote = text(*pair, "remoteCandidateId");
        const bool throughPhone =
            std::find(tables.phoneCandidates.begin(), tables.phoneCandidates.end(), remote)
            != tables.phoneCandidates.end();
        // The report gives the round trip in seconds: 0.045 becomes 45 ms.
        reading.pair = StatsReading::Pair{number(*pair, "currentRoundTripTime") * 1000,
                                          throughPhone ? std::string(throughThePhone)
                                                       : tables.kindsText(*pair)};
    }
    reading.paths = pathsText(tables);
    return reading;
}
