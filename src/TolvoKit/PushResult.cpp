/*
 * Converts the push reply between JSON and the struct, both ways. Reading is all or nothing: one
 * member of the wrong kind rejects the whole reply.
 */
#include "PushResult.h"

#include "RecordFields.h"

std::optional<PushResult> PushResult::fromJson(const Json &json)
{
    const Field<bool> ok = readField<bool>(json, "ok");
    // This asks whether "ok" is a readable Boolean, not whether it is true; a reply with "ok":
    // false still gives a result.
    if (!ok) {
        return std::nullopt;
    }
    PushResult result{.ok = *ok.value};
    using recordFields::readOptional;
    if (!readOptional(json, "received", result.received) || !readOptional(json, "kept", result.kept)
        || !readOptional(json, "withLink", result.withLink)
        || !readOptional(json, "carJoins", result.carJoins)
        || !recordFields::readOptionalList(json, "screens", result.screens)) {
        return std::nullopt;
    }
    return result;
}

Json PushResult::toJson() const
{
    Json json = {{"ok", ok}};
    using recordFields::writeOptional;
    writeOptional(json, "received", received);
    writeOptional(json, "kept", kept);
    writeOptional(json, "withLink", withLink);
    writeOptional(json, "carJoins", carJoins);
    // An absent list writes no key, while an empty one writes [], so the two stay distinct when
    // read again.
    if (screens) {
        json["screens"] = recordFields::writeList(*screens);
    }
    return json;
}
