#pragma once

#include <array>
#include <optional>
#include <string_view>

// How the picture is sent: adapted automatically, smooth motion, or sharp detail. Its raw value
// is the stored text and its id.
enum class PictureSetting {
    automatic,
    smooth,
    sharp,
};

inline constexpr std::array<PictureSetting, 3> allPictureSettings{
    PictureSetting::automatic,
    PictureSetting::smooth,
    PictureSetting::sharp,
};

std::string_view rawValue(PictureSetting picture);
std::string_view title(PictureSetting picture);
// Only the three exact raw values ("Smooth" is not "smooth").
std::optional<PictureSetting> pictureFromRawValue(std::string_view raw);

// What a setting asks of a streaming session, at its start and live alike.
struct PictureValues
{
    int scale = 2; // sent pixels per point
    int startLevel = 0; // the ladder's rung to start or go on from
    bool adapt = true; // whether the automatic adaptation runs
};

PictureValues sessionValues(PictureSetting picture);
