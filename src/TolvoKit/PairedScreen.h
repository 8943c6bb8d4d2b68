#pragma once

#include <optional>
#include <string>

#include "core/Clock.h"
#include "core/Json.h"

// A car screen paired with this phone, as the service lists it. Its times stay the service's
// texts, written back unchanged; the dates are read from them on demand.
struct PairedScreen
{
    std::string id{};
    std::string paired{}; // when the screen was paired, ISO 8601
    std::optional<std::string> lastOpened{}; // when it last opened, ISO 8601

    // `paired` and `lastOpened` read with or without a fraction of a second; none when absent or
    // unreadable.
    std::optional<SystemTime> pairedDate() const;
    std::optional<SystemTime> lastOpenedDate() const;

    // None unless `json` is an object with text under "id" and "paired", and text, null or
    // nothing under "lastOpened".
    static std::optional<PairedScreen> fromJson(const Json &json);
    Json toJson() const;

    bool operator==(const PairedScreen &) const = default;
};
