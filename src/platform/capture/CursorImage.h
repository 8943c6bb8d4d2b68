#pragma once

#include <cstdint>
#include <vector>

#include "BgrxImage.h"

// The pointer's picture: premultiplied ARGB words, row after row, and the pixel of it (the hot
// spot) that sits on the pointer's position.
struct CursorImage
{
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<std::uint32_t> argb{};
};

// Draws the cursor over the image with its hot spot at (x, y) of the image; what falls outside
// the image is cut off.
void drawCursor(BgrxImage &image, const CursorImage &cursor, int x, int y);
