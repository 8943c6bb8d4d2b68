/*
 * Reads and writes the JSON of a paired screen, and parses its times only when asked. fromJson()
 * does not check that the times are valid dates; the date methods return none for those that are
 * not.
 */
#include "PairedScreen.h"

#include "RecordFields.h"
#include "core/Iso8601.h"

std::optional<SystemTime> PairedScreen::pairedDate() const
{
    // Reads the form with a fraction of a second and the one without alike.
    return parseIso8601(paired);
}

std::optional<SystemTime> PairedScreen::lastOpenedDate() const
{
    return lastOpened ? parseIso8601(*lastOpened) : std::nullopt;
}

std::optional<PairedScreen> PairedScreen::fromJson(const Json &json)
{
    Field<std::string> id = readField<std::string>(json, "id");
    Field<std::string> paired = readField<std::string>(json, "paired");
    if (!id || !paired) {
        return std::nullopt;
    }
    PairedScreen screen{.id = std::move(*id.value), .paired = std::move(*paired.value)};
    // A value of another type, such as the number 5, refuses the whole screen, while null leaves
    // the field none.
    if (!recordFields::readOptional(json, "lastOpened", screen.lastOpened)) {
        return std::nullopt;
    }
    return screen;
}

Json PairedScreen::toJson() const
{
    Json json = {{"id", id}, {"paired", paired}};
    recordFields::writeOptional(json, "lastOpened", lastOpened);
    return json;
}
