/*
 * Builds small statistics reports by hand for tests of the code that reads them. Entries refer to
 * one another by id: a pair names its two candidates and a transport entry names a pair, so an id
 * has to match one in the same report unless a case wants it unknown. A report can start from
 * candidates() and gain its pairs, video and transport through with().
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "TolvoStream/start/PhoneHub.h"
#include "core/Json.h"
#include "platform/rtc/StatsReport.h"

// Statistics reports as a connection gives them: candidates, pairs and the video sent.
namespace statisticsReports {

inline rtc::StatsEntry entry(std::string id, std::string type, Json members)
{
    return {std::move(id), std::move(type), 0, std::move(members)};
}

inline rtc::StatsEntry candidate(std::string id, bool remote, std::string type)
{
    return entry(
        std::move(id),
        remote ? "remote-candidate" : "local-candidate",
        Json{{"candidateType", std::move(type)}, {"address", "198.51.100.7"}, {"port", 9}});
}

// The round trip is in seconds, so 0.041 reads as 41 ms. Each pair built here is marked nominated,
// which leaves the state, the requests and the transport entry to tell pairs apart.
inline rtc::StatsEntry pair(std::string id,
                            std::string local,
                            std::string remote,
                            std::string state,
                            int requestsReceived = 0)
{
    return entry(std::move(id),
                 "candidate-pair",
                 Json{{"localCandidateId", std::move(local)},
                      {"remoteCandidateId", std::move(remote)},
                      {"state", std::move(state)},
                      {"nominated", true},
                      {"currentRoundTripTime", 0.041},
                      {"requestsReceived", requestsReceived}});
}

// Both arguments are running totals, not rates: a reader gets a rate from the step between two
// readings.
inline rtc::StatsEntry video(double framesEncoded, double bytesSent)
{
    return entry("OT01V",
                 "outbound-rtp",
                 Json{{"kind", "video"},
                      {"framesEncoded", framesEncoded},
                      {"bytesSent", bytesSent},
                      {"frameWidth", 2560},
                      {"frameHeight", 1464},
                      {"encoderImplementation", "vp8enc"},
                      {"qualityLimitationReason", "bandwidth"}});
}

// Candidates of each type, local "L…" and remote "R…".
inline rtc::StatsReport candidates()
{
    return {candidate("Lhost", false, "host"),
            candidate("Rhost", true, "host"),
            candidate("Lrelay", false, "relay"),
            candidate("Rrelay", true, "relay"),
            entry("Rphone",
                  "remote-candidate",
                  Json{{"candidateType", "host"},
                       {"address", std::string(PhoneHub::gateway)},
                       {"port", PhoneHub::gatewayPort}})};
}

// Takes the report by value, so the caller's own is untouched, and puts the new entries after it
// in the order given.
inline rtc::StatsReport with(rtc::StatsReport report, const std::vector<rtc::StatsEntry> &more)
{
    report.insert(report.end(), more.begin(), more.end());
    return report;
}

inline rtc::StatsEntry transport(std::string selected)
{
    return entry("T01", "transport", Json{{"selectedCandidatePairId", std::move(selected)}});
}

// Joins the path counts to the yes or none that ends the line. It has to match the text readStats
// writes exactly, or the expectations built with it fail.
inline const std::string directly = "; checks from the car that reached this computer directly: ";

} // namespace statisticsReports
