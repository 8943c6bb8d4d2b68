#include "LinkedMac.h"

#include <cmath>

#include "RecordFields.h"

namespace {

using namespace std::chrono;

// 2001-01-01 00:00:00 UTC, the epoch of the stored times.
constexpr SystemTime referenceEpoch = SystemTime(seconds(978307200));
// Within 2^32 s (about 136 years) of 2001, a double of seconds holds every microsecond, so what is
// written reads back equal; no Mac was linked further away than that.
constexpr double maxReferenceSeconds = 4294967296.0;

std::optional<SystemTime> fromReferenceSeconds(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > maxReferenceSeconds) {
        return std::nullopt;
    }
    return referenceEpoch + microseconds(std::llround(value * 1e6));
}

double toReferenceSeconds(SystemTime time)
{
    return static_cast<double>(round<microseconds>(time - referenceEpoch).count()) / 1e6;
}

// An entry's fields, each of its kind; `seconds` as stored, not yet a time.
struct EntryFields
{
    std::string id;
    std::string name;
    std::optional<double> seconds;
};

std::optional<EntryFields> fieldsOf(const Json &json)
{
    Field<std::string> id = readField<std::string>(json, "id");
    Field<std::string> name = readField<std::string>(json, "name");
    std::optional<double> seconds;
    if (!id || !name || !recordFields::readOptional(json, "linked", seconds)) {
        return std::nullopt;
    }
    return EntryFields{std::move(*id.value), std::move(*name.value), seconds};
}

// The Mac of the fields; none when its time cannot be kept.
std::optional<LinkedMac> macOf(EntryFields fields)
{
    std::optional<SystemTime> linked;
    if (fields.seconds) {
        linked = fromReferenceSeconds(*fields.seconds);
        if (!linked) {
            return std::nullopt;
        }
    }
    return LinkedMac(std::move(fields.id), std::move(fields.name), linked);
}

} // namespace

LinkedMac::LinkedMac(std::string id, std::string shownName, std::optional<SystemTime> linkedAt)
    : name(std::move(shownName))
    , linked(linkedAt)
    , m_id(std::move(id))
{}

std::optional<LinkedMac> LinkedMac::fromJson(const Json &json)
{
    std::optional<EntryFields> fields = fieldsOf(json);
    return fields ? macOf(std::move(*fields)) : std::nullopt;
}

std::optional<std::vector<LinkedMac>> LinkedMac::listFromJson(const Json &json)
{
    if (!json.is_array()) {
        return std::nullopt;
    }
    std::vector<LinkedMac> macs;
    for (const Json &entry : json) {
        std::optional<EntryFields> fields = fieldsOf(entry);
        if (!fields) {
            return std::nullopt;
        }
        // One Mac whose time went wrong (a clock far off when it was linked) costs that Mac only.
        if (std::optional<LinkedMac> mac = macOf(std::move(*fields))) {
            macs.push_back(std::move(*mac));
        }
    }
    return macs;
}

Json LinkedMac::toJson() const
{
    Json json = {{"id", m_id}, {"name", name}};
    if (linked) {
        json["linked"] = toReferenceSeconds(*linked);
    }
    return json;
}

std::vector<LinkedMac> withMacLast(std::vector<LinkedMac> macs, LinkedMac mac)
{
    std::erase_if(macs, [&mac](const LinkedMac &listed) { return listed.id() == mac.id(); });
    macs.push_back(std::move(mac));
    return macs;
}
