/*
 * Gives each picture setting a fixed raw string and a title to show, and finds the setting again
 * from its raw string.
 */
#include "PictureSetting.h"

#include "ModelTexts.h"

std::string_view rawValue(PictureSetting picture)
{
    switch (picture) {
    case PictureSetting::smooth:
        return "smooth";
    case PictureSetting::sharp:
        return "sharp";
    case PictureSetting::automatic:
        // Leaves the switch for the shared return, so a value outside the enum reads as automatic
        // too.
        break;
    }
    return "automatic";
}

std::string_view title(PictureSetting picture)
{
    switch (picture) {
    case PictureSetting::smooth:
        return modeltexts::smooth;
    case PictureSetting::sharp:
        return modeltexts::sharp;
    case PictureSetting::automatic:
        break;
    }
    return modeltexts::automatic;
}

// Compares with rawValue(), so both directions agree. The match is exact; an unknown or empty
// string gives nothing, not automatic.
std::optional<PictureSetting> pictureFromRawValue(std::string_view raw)
{
    for (const PictureSetting picture : allPictureSettings) {
        if (rawValue(picture) == raw) {
            return picture;
        }
    }
    return std::nullopt;
}
