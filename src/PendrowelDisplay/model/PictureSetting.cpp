/*
 * Maps a picture setting to its stored text, its title and its session values, and stored text
 * back to a setting. The switches have no default, so the compiler can warn about a setting they
 * miss.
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

std::optional<PictureSetting> pictureFromRawValue(std::string_view raw)
{
    // Searches the listed settings, so one left out of allPictureSettings could not be read back
    // from its stored text.
    for (const PictureSetting picture : allPictureSettings) {
        if (rawValue(picture) == raw) {
            return picture;
        }
    }
    return std::nullopt;
}

PictureValues sessionValues(PictureSetting picture)
{
    switch (picture) {
    case PictureSetting::smooth:
        return {.scale = 1, .startLevel = 0, .adapt = true};
    case PictureSetting::sharp:
        return {.scale = 2, .startLevel = 0, .adapt = false};
    case PictureSetting::automatic:
        break;
    }
    // Automatic starts at rung 3 and adapts from there.
    return {.scale = 2, .startLevel = 3, .adapt = true};
}
