#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "TolvoKit/PairedScreen.h"
#include "core/Json.h"

// The service's reply to an agenda push.
struct PushResult
{
    bool ok = false;
    std::optional<std::int64_t> received{};
    std::optional<std::int64_t> kept{};
    std::optional<std::int64_t> withLink{}; // meetings pushed with a recognised link
    std::optional<std::int64_t> carJoins{};
    std::optional<std::vector<PairedScreen>> screens{};

    // None unless `json` is an object with a Boolean "ok"; every other key may be missing or
    // null, but never of another kind (whole numbers are integer tokens within 64 bits).
    static std::optional<PushResult> fromJson(const Json &json);
    Json toJson() const;

    bool operator==(const PushResult &) const = default;
};
