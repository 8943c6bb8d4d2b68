#include "PictureSetting.h"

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
        return "Smooth";
    case PictureSetting::sharp:
        return "Sharp";
    case PictureSetting::automatic:
        break;
    }
    return "Automatic";
}

std::optional<PictureSetting> pictureFromRawValue(std::string_view raw)
{
    for (const PictureSetting picture : allPictureSettings) {
        if (rawValue(picture) == raw) {
            return picture;
        }
    }
    return std::nullopt;
}
