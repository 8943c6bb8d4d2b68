/*
 * Turns the model's state into the words and numbers the windows show. The functions keep nothing
 * between calls and work from their arguments, carSide by querying the display server it is given.
 * Missing or unusable input gives a plain fallback rather than an error, such as 0 bars, the right
 * side or a general name.
 */
#include "DerivedValues.h"

#include <QString>

#include "ModelTexts.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "core/Placeholders.h"
#include "platform/display/DisplayServer.h"

namespace derived {

std::string carName(const std::optional<std::string> &carLabel, int linkedCount)
{
    if (carLabel) {
        return *carLabel;
    }
    return std::string(linkedCount < 2 ? modeltexts::yourCar : modeltexts::oneOfYourCars);
}

std::vector<std::string> carNames(const std::vector<std::string> &ids, const MacLink::Names &names)
{
    std::vector<std::string> result;
    result.reserve(ids.size());
    for (std::size_t index = 0; index < ids.size(); ++index) {
        // The position counts all ids, named or not: of three ids with only the second named, the
        // others become positions 1 and 3.
        if (const auto named = names.find(ids[index]); named != names.end()) {
            result.push_back(named->second);
        } else if (ids.size() == 1) {
            result.emplace_back(modeltexts::yourCar);
        } else {
            result.push_back(
                fillIn(modeltexts::carScreen, {{"position", std::to_string(index + 1)}}));
        }
    }
    return result;
}

int strength(const Json &receiver)
{
    if (!receiver.is_object()) {
        return 0;
    }
    const auto found = receiver.find("jitterBufferMs");
    if (found == receiver.end() || !found->is_number()) {
        return 0;
    }
    const double jitterMs = found->get<double>();
    // Written as a negation so that NaN is turned away along with zero and negative values.
    if (!(jitterMs > 0)) {
        return 0;
    }
    // A smaller buffer earns more bars, and each limit belongs to the step below: 139 gives 4, 140
    // gives 3, 220 gives 2, and 350 or more gives 1.
    if (jitterMs < 140) {
        return 4;
    }
    if (jitterMs < 220) {
        return 3;
    }
    if (jitterMs < 350) {
        return 2;
    }
    return 1;
}

std::string pictureWords(PictureSetting picture, const SessionNumbers &numbers)
{
    if (picture != PictureSetting::automatic) {
        return std::string(title(picture));
    }
    // A width of 0 counts as no picture yet, so no choice is named.
    if (numbers.width == 0) {
        return std::string(modeltexts::automatic);
    }
    // Levels 0 and 1 read as sharp, 2 and above as smooth.
    const PictureSetting chosen =
        numbers.level < 2 ? PictureSetting::sharp : PictureSetting::smooth;
    return fillIn(modeltexts::automaticChose, {{"setting", title(chosen)}});
}

std::string carSide(DisplayServer &displays)
{
    for (const DisplayId id : displays.onlineDisplays()) {
        if (displays.vendorNumber(id) != VirtualDisplay::vendor) {
            continue;
        }
        const RectF car = displays.bounds(id);
        // A display 640 wide is passed over and one 641 wide counts; the first that counts decides
        // the side.
        if (!(car.width > standbyPointsWide)) {
            continue;
        }
        const RectF main = displays.bounds(displays.mainDisplay());
        // Touching edges count as beside: with the main display spanning 0 to 1920, a car display
        // starting at 1920 is on the right. Left and right are tested first, so one that is both
        // right and below reads as right, and whatever fits no test, an overlap included, reads as
        // top.
        if (car.minX() >= main.maxX()) {
            return std::string(modeltexts::sideRight);
        }
        if (car.maxX() <= main.minX()) {
            return std::string(modeltexts::sideLeft);
        }
        if (car.minY() >= main.maxY()) {
            return std::string(modeltexts::sideBottom);
        }
        return std::string(modeltexts::sideTop);
    }
    return std::string(modeltexts::sideRight);
}

std::string cleanRoom(std::string_view room)
{
    const QString upper =
        QString::fromUtf8(room.data(), static_cast<qsizetype>(room.size())).toUpper();
    QString kept;
    // Going by whole code points keeps a letter that takes two UTF-16 units in one piece. "ab-12
    // c" becomes "AB12C".
    for (const char32_t character : upper.toUcs4()) {
        if (QChar::isLetterOrNumber(character)) {
            kept.append(QString::fromUcs4(&character, 1));
        }
    }
    return kept.toStdString();
}

std::optional<std::string> sourceName(std::string_view sourceID,
                                      const std::vector<DeviceSource::Device> &devices)
{
    if (sourceID.empty()) {
        return std::nullopt;
    }
    for (const DeviceSource::Device &device : devices) {
        if (device.id == sourceID) {
            return device.name;
        }
    }
    // An id that is not among the devices, as after unplugging, still gets a general name.
    return std::string(modeltexts::yourCaptureDevice);
}

EndReason endReason(const std::string &status, const std::string &detail)
{
    // The match is on the exact, case-sensitive beginnings, so rewording a status text changes
    // what is explained here. A status with none of the three leaves both fields empty, and the
    // detail is dropped unless the status begins with "Could not".
    const bool failed = status.starts_with("Could not");
    if (!failed && !status.starts_with("Ended") && !status.starts_with("Your iPhone")) {
        return {};
    }
    return {status, failed && !detail.empty() ? std::optional(detail) : std::nullopt};
}

} // namespace derived
