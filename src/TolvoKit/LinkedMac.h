#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/Json.h"

// A Mac linked with this phone, as the engine keeps it. Its JSON form writes `linked` as a number
// of seconds since 2001-01-01 00:00:00 UTC, fraction allowed; read back, the time keeps its
// microseconds, which such a number holds exactly within 136 years of 2001.
class LinkedMac
{
public:
    explicit LinkedMac(std::string id,
                       std::string shownName,
                       std::optional<SystemTime> linkedAt = std::nullopt);

    // The Mac's link mailbox id, fixed once made.
    const std::string &id() const { return m_id; }

    std::string name; // as shown
    std::optional<SystemTime> linked;

    // None unless `json` is an object with text under "id" and "name", and a number of seconds
    // within 2^32 of 2001, null or nothing under "linked".
    static std::optional<LinkedMac> fromJson(const Json &json);
    // The Macs of a stored list: none unless it is an array whose every entry is such an
    // object; an entry whose number of seconds lies beyond 2^32 is left out alone.
    static std::optional<std::vector<LinkedMac>> listFromJson(const Json &json);
    Json toJson() const;

    bool operator==(const LinkedMac &) const = default;

private:
    std::string m_id;
};

// The list with `mac` last, in place of every entry with its id: a Mac linked again moves to the
// end with its new name and time.
std::vector<LinkedMac> withMacLast(std::vector<LinkedMac> macs, LinkedMac mac);
