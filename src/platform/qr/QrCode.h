#pragma once

#include <optional>
#include <string_view>

#include <QImage>

namespace qr {

// A QR code of `text`'s bytes at error correction level M, black modules on white, each module
// `pixelsPerModule` pixels square, inside a white border `quietModules` modules wide. None when
// the text does not fit in a QR code.
std::optional<QImage> encode(std::string_view text, int pixelsPerModule, int quietModules);

} // namespace qr
