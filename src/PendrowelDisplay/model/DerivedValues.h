#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PictureSetting.h"
#include "TolvoKit/MacLink.h"
#include "TolvoStream/session/SessionNumbers.h"
#include "TolvoStream/sources/DeviceSource.h"
#include "core/Json.h"

class DisplayServer;

// The small values the windows show, worked out afresh from the model's state on every read.
namespace derived {

// The standby display's width; own extra displays this wide or narrower never count as the car's.
inline constexpr std::int32_t standbyPointsWide = 640;

std::string carName(const std::optional<std::string> &carLabel, int linkedCount);
// One name per linked id, in order.
std::vector<std::string> carNames(const std::vector<std::string> &ids, const MacLink::Names &names);
// 0 (nothing measured) to 4 bars, from the receiver's "jitterBufferMs"; only a JSON number counts.
int strength(const Json &receiver);
std::string pictureWords(PictureSetting picture, const SessionNumbers &numbers);
// Where the car's extra display lies beside the main display: "right", "left", "bottom" or "top".
std::string carSide(DisplayServer &displays);
// Upper-cased, letters and numbers only.
std::string cleanRoom(std::string_view room);
// None for the extra display.
std::optional<std::string> sourceName(std::string_view sourceID,
                                      const std::vector<DeviceSource::Device> &devices);

// Why the last start or session ended, as the menu tells it: the status when it explains an end
// ("Could not …", "Ended …", "Your iPhone …"), and for a "Could not" its detail when there is one.
struct EndReason
{
    std::optional<std::string> status;
    std::optional<std::string> detail;
};

EndReason endReason(const std::string &status, const std::string &detail);

} // namespace derived
